/*
 * Keeps a registry hive as a tree of nodes, writes it as line-based text and reads such text back,
 * and builds HiveRegistry on top of one hive per root. Each node keys its children by the
 * upper-cased name, so lookups ignore ASCII case while the spelling first written is kept; its
 * values stay in a vector in first-written order. toText writes the header, a [\Path] section per
 * key with values as quoted text, dword: or hex:, and an END line. salvage reads that back line by
 * line, keeps whatever parses and records one problem per damaged line, and parse accepts only
 * text without problems. Every HiveRegistry operation takes the mutex and calls refresh(root)
 * through enter before touching hive(root), and each change goes through record.
 */
#include "platform/registry_hive.h"

#include <algorithm>
#include <cstdio>

namespace tidyrex::platform {

namespace {

// The exact text salvage expects as the first line; any other first line is reported as not a
// hive.
constexpr std::string_view kHeader = "Pelmora Tidyrex registry hive, version 1";
// Closes a complete file; salvage reports its absence as a file cut short.
constexpr std::string_view kEnd = "END";

// Upper-cases ASCII letters only; other bytes, including those of UTF-8 sequences, must match
// exactly.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Gives the key under which a node's children are stored and looked up.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

// Bytes 0x00 to 0x1F and DEL.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A key name must be non-empty and free of control characters; it holds no backslash, since
// SplitKeyPath cuts at every one.
bool ValidKeyName(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// Stores only the field that belongs to the type, so equal values compare equal.
RegValue Normalised(const RegValue& v) {
    // E.g. a String value that also carries dword 5 is stored with dword 0, so the equality test
    // in HiveRegistry::writeValue sees equal values as equal.
    switch (v.type) {
    case RegType::String: return RegValue::String(v.text);
    case RegType::Dword: return RegValue::Dword(v.dword);
    case RegType::Binary: return RegValue::Binary(v.bytes);
    }
    return v;
}

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = at(i);
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead bytes C2 to DF start two-byte sequences; C0, C1, F5 to FF and lone continuation bytes
    // 80 to BF fall to the final return 0.
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        // E0 needs a second byte of at least A0 (no overlong forms) and ED at most 9F (no
        // surrogates).
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        // F0 needs a second byte of at least 90 (no overlong forms) and F4 at most 8F (nothing
        // above U+10FFFF).
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else return 0;
    // A sequence cut off by the end of the text is not well-formed.
    if (i + len > s.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return len;
}

// Lower-case digits on output; HexDigit accepts both cases when reading.
const char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char b) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

// Quoted text; the file stays valid UTF-8 whatever bytes the value holds.
void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (IsControl(c)) {
            out += "\\x";
            AppendHexByte(out, c);
        } else if (c >= 0x80) {
            std::size_t len = Utf8Length(s, i);
            // A byte that starts no well-formed sequence is escaped alone and the next byte is
            // looked at afresh: C3 28 becomes \xc3(.
            if (len == 0) {
                out += "\\x";
                AppendHexByte(out, c);
            } else {
                out.append(s.substr(i, len));
                // The whole sequence is copied and skipped; continue avoids the ++i below.
                i += len;
                continue;
            }
        } else out += static_cast<char>(c);
        ++i;
    }
    out += '"';
}

// -1 for anything that is not a hex digit, which callers treat as an error.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& out, std::string& error) {
    ++pos;
    while (pos < line.size()) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            // A backslash as the last character leaves the loop and is reported as a missing
            // closing quote.
            if (pos + 1 >= line.size()) break;
            char e = line[pos + 1];
            pos += 2;
            switch (e) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                // Exactly two digits follow \x, checked against the line end, e.g. \x7f gives byte
                // 0x7F; so any byte, 0x00 included, is read back from AppendQuoted's output.
                int h = pos < line.size() ? HexDigit(line[pos]) : -1;
                int l = pos + 1 < line.size() ? HexDigit(line[pos + 1]) : -1;
                if (h < 0 || l < 0) {
                    error = "\\x must be followed by two hex digits";
                    return false;
                }
                out += static_cast<char>(h * 16 + l);
                pos += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + e;
                return false;
            }
            continue;
        }
        // Raw control characters, tab included, are refused, since AppendQuoted always escapes
        // them.
        if (IsControl(static_cast<unsigned char>(c))) {
            error = "control character inside quotes (write it as an escape)";
            return false;
        }
        out += c;
        ++pos;
    }
    error = "text without closing quote";
    return false;
}

}  // namespace

// Equal lengths and equal bytes after ASCII upper-casing; used for value names.
bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// One leading and one trailing backslash are dropped, then the rest is cut at each backslash:
// "\Software\App\" gives {"Software", "App"}, while two backslashes in a row hold an empty name
// and give nullopt.
std::optional<std::vector<std::string_view>> SplitKeyPath(std::string_view key) {
    if (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    if (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    std::vector<std::string_view> names;
    // An empty path, "" or "\", names the root: an empty list, unlike nullopt for an invalid path.
    if (key.empty()) return names;
    while (true) {
        std::size_t cut = key.find('\\');
        std::string_view name = key.substr(0, cut);
        if (!ValidKeyName(name)) return std::nullopt;
        names.push_back(name);
        if (cut == std::string_view::npos) break;
        key.remove_prefix(cut + 1);
    }
    return names;
}

struct RegistryHive::Node {
    std::string name;
    std::map<std::string, std::unique_ptr<Node>> children;  // by folded name: case-insensitive order
    std::vector<std::pair<std::string, RegValue>> values;   // in the order first written

    const Node* child(std::string_view n) const {
        auto it = children.find(Fold(n));
        return it == children.end() ? nullptr : it->second.get();
    }
    // Creates the child only when its folded slot is empty, so the first spelling stays: "App"
    // then "APP" keep "App".
    Node* childOrNew(std::string_view n) {
        auto& slot = children[Fold(n)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = std::string(n);
        }
        return slot.get();
    }
    // Linear search comparing names without regard to ASCII case.
    std::vector<std::pair<std::string, RegValue>>::iterator findValue(std::string_view n) {
        return std::find_if(values.begin(), values.end(), [&](auto& v) { return NamesEqual(v.first, n); });
    }
    std::vector<std::pair<std::string, RegValue>>::const_iterator findValue(std::string_view n) const {
        return std::find_if(values.begin(), values.end(), [&](auto& v) { return NamesEqual(v.first, n); });
    }
};

// root_ is the node of "\": it holds the top-level keys and the values of the root itself.
RegistryHive::RegistryHive() : root_(std::make_unique<Node>()) {}
RegistryHive::~RegistryHive() = default;
RegistryHive::RegistryHive(RegistryHive&&) noexcept = default;
RegistryHive& RegistryHive::operator=(RegistryHive&&) noexcept = default;

namespace {

// Serves const and non-const callers. It walks with a const pointer and casts back to NodeT*. It
// returns nullptr for an invalid path or a missing step; an empty path returns the root.
template <class NodeT>
NodeT* Find(NodeT* root, std::string_view key) {
    auto names = SplitKeyPath(key);
    if (!names) return nullptr;
    const auto* node = root;
    for (auto name : *names) {
        node = node->child(name);
        if (!node) return nullptr;
    }
    return const_cast<NodeT*>(node);
}

}  // namespace

bool RegistryHive::keyExists(std::string_view key) const { return Find<const Node>(root_.get(), key) != nullptr; }

// Reuses existing nodes and adds missing ones, so it is true for every valid path.
bool RegistryHive::createKey(std::string_view key) {
    auto names = SplitKeyPath(key);
    if (!names) return false;
    Node* node = root_.get();
    for (auto name : *names) node = node->childOrNew(name);
    return true;
}

bool RegistryHive::deleteKey(std::string_view key) {
    auto names = SplitKeyPath(key);
    // The root itself cannot be deleted: an empty path returns false.
    if (!names || names->empty()) return false;
    Node* parent = root_.get();
    for (std::size_t i = 0; i + 1 < names->size(); ++i) {
        parent = const_cast<Node*>(parent->child((*names)[i]));
        if (!parent) return false;
    }
    // Erasing the map entry frees the whole subtree, since each node owns its children.
    return parent->children.erase(Fold(names->back())) > 0;
}

std::vector<std::string> RegistryHive::subKeys(std::string_view key) const {
    std::vector<std::string> out;
    // Sub-keys come in the order of their upper-cased names: "b" and "A" give "A", "b".
    if (const Node* node = Find<const Node>(root_.get(), key))
        for (auto& [folded, child] : node->children) out.push_back(child->name);
    return out;
}

std::vector<std::string> RegistryHive::valueNames(std::string_view key) const {
    std::vector<std::string> out;
    if (const Node* node = Find<const Node>(root_.get(), key))
        for (auto& [name, value] : node->values) out.push_back(name);
    return out;
}

std::optional<RegValue> RegistryHive::readValue(std::string_view key, std::string_view name) const {
    const Node* node = Find<const Node>(root_.get(), key);
    if (!node) return std::nullopt;
    auto it = node->findValue(name);
    if (it == node->values.end()) return std::nullopt;
    return it->second;
}

bool RegistryHive::writeValue(std::string_view key, std::string_view name, const RegValue& value) {
    if (!createKey(key)) return false;
    Node* node = Find<Node>(root_.get(), key);
    auto it = node->findValue(name);
    // Overwriting keeps the value's place and the spelling of its name as first written.
    if (it != node->values.end()) it->second = Normalised(value);
    else node->values.emplace_back(std::string(name), Normalised(value));
    return true;
}

bool RegistryHive::deleteValue(std::string_view key, std::string_view name) {
    Node* node = Find<Node>(root_.get(), key);
    if (!node) return false;
    auto it = node->findValue(name);
    if (it == node->values.end()) return false;
    node->values.erase(it);
    return true;
}

// True when the root has neither sub-keys nor values of its own.
bool RegistryHive::empty() const { return root_->children.empty() && root_->values.empty(); }

std::string RegistryHive::toText() const {
    std::string out(kHeader);
    out += "\n\n";
    // Parents come before their children, so reading the file back rebuilds the same order.
    auto write = [&](auto& self, const Node& node, const std::string& path) -> void {
        bool isRoot = &node == root_.get();
        // A root section [\] is written only when the root has values; every key below it gets its
        // own section, even with no values, so it is recreated on reading.
        if (!isRoot || !node.values.empty()) {
            out += '[';
            out += isRoot ? "\\" : path;
            out += "]\n";
            for (auto& [name, value] : node.values) {
                // The default value, named "", is written as @.
                if (name.empty()) out += '@';
                else AppendQuoted(out, name);
                out += '=';
                switch (value.type) {
                case RegType::String: AppendQuoted(out, value.text); break;
                case RegType::Dword: {
                    char buf[16];
                    // Always eight lower-case digits: 4 becomes dword:00000004.
                    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(value.dword));
                    out += buf;
                    break;
                }
                case RegType::Binary:
                    out += "hex:";
                    for (std::size_t i = 0; i < value.bytes.size(); ++i) {
                        // Bytes are separated by commas: {0x0A, 0xFF} gives hex:0a,ff, and no
                        // bytes give hex: alone.
                        if (i) out += ',';
                        AppendHexByte(out, value.bytes[i]);
                    }
                    break;
                }
                out += '\n';
            }
            out += '\n';
        }
        for (auto& [folded, child] : node.children) self(self, *child, path + "\\" + child->name);
    };
    write(write, *root_, "");
    out += kEnd;
    out += '\n';
    return out;
}

std::optional<RegistryHive> RegistryHive::parse(std::string_view text, ParseError* error) {
    std::vector<ParseError> problems;
    // Any problem at all rejects the text, and only the first one is reported; error may be null.
    RegistryHive hive = salvage(text, &problems);
    if (problems.empty()) return hive;
    if (error) *error = std::move(problems.front());
    return std::nullopt;
}

namespace {

// Reads one value line ("name"=data or @=data); false with a message when it is malformed.
bool ParseValueLine(std::string_view line, std::string& name, RegValue& value, std::string& error) {
    std::size_t pos = 0;
    std::string message;
    // The caller passes only lines that start with " or @; @ leaves name empty, the default value.
    if (line.front() == '@') pos = 1;
    else if (!ParseQuoted(line, pos, name, message)) {
        error = "value name: " + message;
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') {
        error = "expected = after the value name";
        return false;
    }
    ++pos;
    std::string_view data = line.substr(pos);
    if (!data.empty() && data.front() == '"') {
        std::string s;
        // Reads from the whole line so that pos ends past the closing quote and can be checked
        // against the line end.
        if (!ParseQuoted(line, pos, s, message)) {
            error = "text value: " + message;
            return false;
        }
        if (pos != line.size()) {
            error = "text after the closing quote";
            return false;
        }
        value = RegValue::String(std::move(s));
        return true;
    }
    if (data.substr(0, 6) == "dword:") {
        std::string_view digits = data.substr(6);
        std::uint32_t v = 0;
        // At most eight digits, so ffffffff is the largest and the value cannot overflow; bad
        // digits count as 0 in the loop, but ok rejects the line.
        bool ok = !digits.empty() && digits.size() <= 8;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) ok = false;
            v = v * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
        }
        if (!ok) {
            error = "dword: needs 1 to 8 hex digits";
            return false;
        }
        value = RegValue::Dword(v);
        return true;
    }
    // hex: with nothing after it is an empty binary value, as toText writes one.
    if (data.substr(0, 4) == "hex:") {
        std::string_view bytes = data.substr(4);
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < bytes.size();) {
            if (i > 0) {
                if (bytes[i] != ',') {
                    error = "hex: bytes must be separated by commas";
                    return false;
                }
                ++i;
            }
            int h = i < bytes.size() ? HexDigit(bytes[i]) : -1;
            // A trailing comma, as in hex:0a, leaves no digits and is refused.
            int l = i + 1 < bytes.size() ? HexDigit(bytes[i + 1]) : -1;
            if (h < 0 || l < 0) {
                error = "hex: each byte needs two hex digits";
                return false;
            }
            out.push_back(static_cast<std::uint8_t>(h * 16 + l));
            i += 2;
        }
        value = RegValue::Binary(std::move(out));
        return true;
    }
    error = "unknown value data (expected \"text\", dword: or hex:)";
    return false;
}

}  // namespace

RegistryHive RegistryHive::salvage(std::string_view text, std::vector<ParseError>* problems) {
    RegistryHive hive;
    Node* current = nullptr;
    bool keyDamaged = false;  // values below a damaged key line have no key to go to
    bool ended = false;
    // Only the first line after END is reported, though later lines are still read into the hive.
    bool strayReported = false;
    std::size_t lineNo = 0;
    // Lines count from 1, so 0 never blocks a real problem.
    std::size_t lastProblemLine = 0;

    // One problem per line is enough to say what is wrong with it.
    auto problem = [&](std::size_t line, std::string msg) {
        // A second problem for the same line is dropped, keeping the first.
        if (line == lastProblemLine) return;
        lastProblemLine = line;
        if (problems) problems->push_back(ParseError{line, std::move(msg)});
    };

    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without \n yields terminated false; it is checked below.
        std::size_t nl = text.find('\n', start);
        const bool terminated = nl != std::string_view::npos;
        std::string_view line = text.substr(start, terminated ? nl - start : std::string_view::npos);
        start = terminated ? nl + 1 : text.size();
        ++lineNo;
        // Lines ending in \r\n read the same as lines ending in \n.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // A wrong first line is reported, yet the rest is still read.
        if (lineNo == 1) {
            if (line != kHeader) problem(1, "not a registry hive: the first line must be \"" + std::string(kHeader) + "\"");
            continue;
        }
        // Blank lines and lines starting with ; are skipped anywhere, also after END.
        if (line.empty() || line.front() == ';') continue;
        // END is accepted even without a line end, since it is checked before the cut-line test;
        // it clears the current key, so values after it have no key until the next key line.
        if (line == kEnd) {
            ended = true;
            current = nullptr;
            keyDamaged = false;
            continue;
        }
        // Every line is written with its line end: one without it is where the file was cut,
        // and what is left of it may look well-formed ("dword:0000000" of "dword:00000004").
        if (!terminated) {
            problem(lineNo, "the last line is cut short");
            continue;
        }
        if (ended && !strayReported) {
            strayReported = true;
            problem(lineNo, "text after the END line");
        }
        if (line.front() == '[') {
            // A key line first drops the current key, so if it is malformed the values below it
            // are refused instead of landing in the previous key.
            current = nullptr;
            keyDamaged = true;
            // size < 3 refuses "[]"; "[\]" passes and selects the root.
            if (line.back() != ']' || line.size() < 3) {
                problem(lineNo, "a key line must have the form [\\Key\\Path]");
                continue;
            }
            std::string_view path = line.substr(1, line.size() - 2);
            if (path.front() != '\\') {
                problem(lineNo, "a key path must start with \\");
                continue;
            }
            auto names = SplitKeyPath(path);
            if (!names) {
                problem(lineNo, "invalid key path (empty name or control character)");
                continue;
            }
            current = hive.root_.get();
            // Keys are created as soon as their line is read, even when no values follow.
            for (auto name : *names) current = current->childOrNew(name);
            keyDamaged = false;
            continue;
        }
        if (line.front() != '"' && line.front() != '@') {
            problem(lineNo, "unrecognised line");
            continue;
        }
        if (!current) {
            problem(lineNo, keyDamaged ? "a value of a damaged key line" : "a value before the first key line");
            continue;
        }
        std::string name, error;
        RegValue value;
        if (!ParseValueLine(line, name, value, error)) {
            problem(lineNo, error);
            continue;
        }
        // Names compare without regard to case; the first of two equal names is kept.
        if (current->findValue(name) != current->values.end()) {
            problem(lineNo, "the value \"" + name + "\" appears twice in this key");
            continue;
        }
        current->values.emplace_back(std::move(name), std::move(value));
    }
    // lineNo is 0 only for empty text.
    if (lineNo == 0) problem(1, "empty file");
    else if (!ended) problem(lineNo + 1, "the END line is missing (file cut short?)");
    return hive;
}

// Replays the change with the hive's own methods. Their results are not checked, so a change that
// no longer fits, such as deleting a key already gone, does nothing.
void HiveChange::applyTo(RegistryHive& hive) const {
    switch (kind) {
    case Kind::CreateKey: hive.createKey(key); break;
    case Kind::DeleteKey: hive.deleteKey(key); break;
    case Kind::WriteValue: hive.writeValue(key, name, value); break;
    case Kind::DeleteValue: hive.deleteValue(key, name); break;
    }
}

// HiveRegistry

std::unique_lock<std::recursive_mutex> HiveRegistry::enter(RegRoot root) const {
    // The lock is taken before refresh(root) and handed to the caller, so refresh and the
    // operation after it run under one hold of the mutex.
    std::unique_lock lock(mutex_);
    refresh(root);
    return lock;
}

void HiveRegistry::record(RegRoot root, HiveChange change) {
    // The change is applied to hive(root) first and only then passed to changed.
    change.applyTo(hive(root));
    changed(root, change);
}

bool HiveRegistry::keyExists(RegRoot root, std::string_view key) const {
    auto lock = enter(root);
    return hive(root).keyExists(key);
}

bool HiveRegistry::createKey(RegRoot root, std::string_view key) {
    auto lock = enter(root);
    // An existing key succeeds without a writability check and records no change.
    if (hive(root).keyExists(key)) return true;
    if (!SplitKeyPath(key) || !writable(root)) return false;
    record(root, {HiveChange::Kind::CreateKey, std::string(key), {}, {}});
    return true;
}

bool HiveRegistry::deleteKey(RegRoot root, std::string_view key) {
    auto lock = enter(root);
    auto names = SplitKeyPath(key);
    // The root, an invalid path or a missing key fail before writable is asked, and nothing is
    // recorded.
    if (!names || names->empty() || !hive(root).keyExists(key) || !writable(root)) return false;
    record(root, {HiveChange::Kind::DeleteKey, std::string(key), {}, {}});
    return true;
}

std::vector<std::string> HiveRegistry::subKeys(RegRoot root, std::string_view key) const {
    auto lock = enter(root);
    return hive(root).subKeys(key);
}

std::vector<std::string> HiveRegistry::valueNames(RegRoot root, std::string_view key) const {
    auto lock = enter(root);
    return hive(root).valueNames(key);
}

std::optional<RegValue> HiveRegistry::readValue(RegRoot root, std::string_view key, std::string_view name) const {
    auto lock = enter(root);
    return hive(root).readValue(key, name);
}

bool HiveRegistry::writeValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value) {
    auto lock = enter(root);
    // writable is asked before the sameness test, so even an unchanged write fails while the root
    // is not writable.
    if (!SplitKeyPath(key) || !writable(root)) return false;
    // Rewriting the same value is not a change: nothing needs saving.
    if (auto old = hive(root).readValue(key, name); old && *old == Normalised(value)) return true;
    record(root, {HiveChange::Kind::WriteValue, std::string(key), std::string(name), Normalised(value)});
    return true;
}

bool HiveRegistry::deleteValue(RegRoot root, std::string_view key, std::string_view name) {
    auto lock = enter(root);
    // A missing value fails even on a writable root.
    if (!hive(root).readValue(key, name) || !writable(root)) return false;
    record(root, {HiveChange::Kind::DeleteValue, std::string(key), std::string(name), {}});
    return true;
}

}  // namespace tidyrex::platform
