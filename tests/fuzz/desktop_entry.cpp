// Desktop entry files (autostart launchers): the reader, the Exec quoting both ways,
// and the override that switches a launcher off without losing any of its lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/startup/desktop_entry.h"
#include "core/text/encoding.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidyrex::startup;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DesktopEntry entry = ParseDesktopEntry(bytes);
    (void)LauncherProgram(entry);
    (void)IsSwitchedOff(entry);
    (void)entry.flag("Hidden");
    for (const auto& [key, value] : entry.keys) {
        FUZZ_CHECK(entry.get(key) == value);
        // Escaping is undone exactly.
        FUZZ_CHECK(UnescapeDesktopString(EscapeDesktopString(value)) == value);
    }

    // Switched off, and every other key as it was.
    const std::string off = WithHiddenOverride(bytes);
    const DesktopEntry offEntry = ParseDesktopEntry(off);
    FUZZ_CHECK(IsSwitchedOff(offEntry));
    FUZZ_CHECK(offEntry.hasMainGroup);
    for (const auto& [key, value] : entry.keys) {
        if (key == "Hidden" || key == "X-GNOME-Autostart-enabled") continue;
        FUZZ_CHECK(offEntry.get(key) == value);
    }
    FUZZ_CHECK(WithHiddenOverride(off) == off);

    // Arguments turned into an Exec value start exactly those arguments.
    if (auto exec = entry.get("Exec")) {
        if (auto args = SplitExec(*exec)) {
            auto back = SplitExec(UnescapeDesktopString(ExecFromArguments(*args)));
            FUZZ_CHECK(back && *back == *args);
        }
    }
    // Each line as a command typed in the new-entry dialog.
    for (const auto& line : tidyrex::SplitLines(bytes)) {
        auto args = SplitCommandLine(line);
        auto exec = ExecFromCommand(line);
        FUZZ_CHECK(exec.has_value() == (args && !args->empty()));
        if (!exec) continue;
        auto back = SplitExec(UnescapeDesktopString(*exec));
        FUZZ_CHECK(back && *back == *args);
    }
    return 0;
}
