#include "core/startup/desktop_entry.h"

#include "core/text/encoding.h"

namespace tidyrex::startup {

namespace {

constexpr std::string_view kMainGroup = "[Desktop Entry]";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool isGroupLine(std::string_view line) { return !line.empty() && line.front() == '['; }

// The key of a "Key=Value" line, or empty when the line is not one.
std::string_view keyOf(std::string_view line) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    return trim(line.substr(0, eq));
}

}  // namespace

std::optional<std::string> DesktopEntry::get(std::string_view key) const {
    auto it = keys.find(std::string(key));
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> DesktopEntry::flag(std::string_view key) const {
    auto v = get(key);
    if (!v) return std::nullopt;
    if (*v == "true" || *v == "1") return true;
    if (*v == "false" || *v == "0") return false;
    return std::nullopt;
}

DesktopEntry ParseDesktopEntry(std::string_view bytes) {
    DesktopEntry entry;
    std::string text = DecodeAnsi(bytes);
    bool inMain = false;
    for (const std::string& raw : SplitLines(text)) {
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (isGroupLine(line)) {
            // Only the first [Desktop Entry] group counts.
            inMain = line == kMainGroup && !entry.hasMainGroup;
            if (inMain) entry.hasMainGroup = true;
            continue;
        }
        if (!inMain) continue;
        std::string_view key = keyOf(line);
        // Localised keys (Name[de]) are not needed; a key must be plain.
        if (key.empty() || key.find('[') != std::string_view::npos) continue;
        std::string_view value = trim(line.substr(line.find('=') + 1));
        entry.keys.emplace(std::string(key), UnescapeDesktopString(value));
    }
    return entry;
}

std::string UnescapeDesktopString(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        char n = value[++i];
        switch (n) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default:  // not a string escape: left for the Exec quoting to read
                out += '\\';
                out += n;
        }
    }
    return out;
}

std::string EscapeDesktopString(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            // Blanks at either end would be trimmed by readers.
            case ' ': out += i == 0 || i + 1 == value.size() ? "\\s" : " "; break;
            default: out += c;
        }
    }
    return out;
}

std::optional<std::vector<std::string>> SplitExec(std::string_view exec) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg) args.push_back(std::move(cur));
            cur.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            cur += '%';
            ++i;
            continue;
        }
        if (c != '"') {
            cur += c;
            continue;
        }
        bool closed = false;
        for (++i; i < exec.size(); ++i) {
            char q = exec[i];
            if (q == '"') {
                closed = true;
                break;
            }
            if (q == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
                cur += '%';
                ++i;
                continue;
            }
            if (q == '\\' && i + 1 < exec.size()) {
                char n = exec[i + 1];
                if (n == '"' || n == '`' || n == '$' || n == '\\') {
                    cur += n;
                    ++i;
                    continue;
                }
            }
            cur += q;
        }
        if (!closed) return std::nullopt;
    }
    if (inArg) args.push_back(std::move(cur));
    return args;
}

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view command) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false;
    for (size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg) args.push_back(std::move(cur));
            cur.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == '\\') {
            // Escapes the next character; a lone one at the end stands for itself.
            cur += i + 1 < command.size() ? command[++i] : c;
        } else if (c == '\'') {
            auto end = command.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            cur += command.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            bool closed = false;
            for (++i; i < command.size(); ++i) {
                char q = command[i];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\' && i + 1 < command.size() &&
                    std::string_view("\"`$\\").find(command[i + 1]) != std::string_view::npos)
                    q = command[++i];
                cur += q;
            }
            if (!closed) return std::nullopt;
        } else {
            cur += c;
        }
    }
    if (inArg) args.push_back(std::move(cur));
    return args;
}

std::string ExecFromArguments(const std::vector<std::string>& args) {
    // Characters that an Exec argument may only hold inside double quotes.
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string exec;
    for (const std::string& arg : args) {
        if (!exec.empty()) exec += ' ';
        bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
        if (quote) exec += '"';
        for (char c : arg) {
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
            exec += c;
            if (c == '%') exec += '%';  // a literal percent, never a field code
        }
        if (quote) exec += '"';
    }
    // The string escapes come on top of the quoting: a quoted backslash is written as four.
    return EscapeDesktopString(exec);
}

std::optional<std::string> ExecFromCommand(std::string_view command) {
    auto args = SplitCommandLine(command);
    if (!args || args->empty()) return std::nullopt;
    return ExecFromArguments(*args);
}

std::string LauncherProgram(const DesktopEntry& entry) {
    if (auto t = entry.get("TryExec"); t && !t->empty()) return *t;
    auto exec = entry.get("Exec");
    if (!exec) return {};
    auto args = SplitExec(*exec);
    if (!args || args->empty()) return {};
    return args->front();
}

bool IsSwitchedOff(const DesktopEntry& entry) {
    return entry.flag("Hidden").value_or(false) || entry.flag("X-GNOME-Autostart-enabled") == false;
}

std::string WithHiddenOverride(std::string_view bytes) {
    // Lines are copied as they are, their ends included; the added lines end the way the
    // file's first line does (CR LF or LF).
    struct Line {
        std::string_view whole, text;
    };
    // A byte-order mark stays in front of everything, the added group included: the reader
    // drops it and takes the line after it as the first line.
    const std::string_view bom = bytes.substr(0, bytes.size() - WithoutBom(bytes).size());
    bytes.remove_prefix(bom.size());
    std::vector<Line> lines;
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t nl = bytes.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
        Line l{bytes.substr(pos, end - pos), bytes.substr(pos, end - pos)};
        if (!l.text.empty() && l.text.back() == '\n') l.text.remove_suffix(1);
        lines.push_back(l);
        pos = end;
    }
    // A last line without an end that stops at a CR gets an LF: it becomes a CR LF line.
    const std::string eol = !lines.empty() && lines.front().text.ends_with("\r") ? "\r\n" : "\n";
    const std::string mainGroup = std::string(kMainGroup) + eol;
    const std::string override = "Hidden=true" + eol + "X-GNOME-Autostart-enabled=false" + eol;
    bool hasMain = false;
    for (const Line& l : lines) hasMain |= trim(l.text) == kMainGroup;

    std::string out(bom);
    auto endLine = [&] {
        if (out.size() > bom.size() && out.back() != '\n') out += out.back() == '\r' ? "\n" : eol;
    };
    bool seenMain = false, inMain = false, inserted = false;
    for (const Line& l : lines) {
        std::string_view line = trim(l.text);
        if (isGroupLine(line)) {
            // Without a group of its own the launcher gets one before its first group:
            // lines outside every group stay outside, so nothing they say becomes a key.
            if (!hasMain && !inserted) {
                out += mainGroup + override;
                inserted = true;
            }
            inMain = line == kMainGroup && !seenMain;
            if (inMain) {
                seenMain = true;
                out += l.whole;
                endLine();
                out += override;
                inserted = true;
                continue;
            }
        } else if (inMain) {
            std::string_view key = keyOf(line);
            if (key == "Hidden" || key == "X-GNOME-Autostart-enabled") continue;
        }
        out += l.whole;
    }
    if (!inserted) {
        endLine();
        out += mainGroup + override;
    }
    return out;
}

}  // namespace tidyrex::startup
