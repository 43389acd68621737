// The dpkg status database and apt's extended_states: stanzas, the installed-package
// entries made from them, and the removal command shown to the user.
//
// The input is the status text, then optionally a NUL byte and the extended_states text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/startup/desktop_entry.h"
#include "core/uninstall/dpkg_status.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidyrex::uninstall;
    std::string_view status(reinterpret_cast<const char*>(data), size);
    std::string_view extended;
    if (auto nul = status.find('\0'); nul != std::string_view::npos) {
        extended = status.substr(nul + 1);
        status = status.substr(0, nul);
    }

    const std::vector<Stanza> stanzas = ParseStanzas(status);
    for (const auto& s : stanzas) {
        FUZZ_CHECK(!s.fields.empty());
        for (const auto& [name, value] : s.fields) FUZZ_CHECK(s.get(name).has_value());
    }
    (void)AutoInstalledPackages(extended);
    (void)NativeArchitecture(stanzas);

    const std::vector<std::string> elevation{"pkexec"};
    for (const auto& e : DpkgEntries(status, extended, elevation)) {
        FUZZ_CHECK(!e.KeyName.empty());
        if (e.UninstallArgv.empty()) continue;
        // A name that reaches apt-get is a package name, after "--", never an option.
        FUZZ_CHECK(IsValidPackageName(e.UninstallArgv.back()));
        FUZZ_CHECK(e.UninstallArgv[e.UninstallArgv.size() - 2] == "--");
        // The command shown reads back, in a shell, as exactly the arguments run.
        auto back = tidyrex::startup::SplitCommandLine(e.UninstallString);
        FUZZ_CHECK(back && *back == e.UninstallArgv);
    }
    // Any field value as an argument survives the quoting the user copies.
    for (const auto& s : stanzas) {
        std::vector<std::string> argv{"apt-get"};
        for (const auto& [name, value] : s.fields) argv.push_back(value);
        auto back = tidyrex::startup::SplitCommandLine(QuoteCommand(argv));
        FUZZ_CHECK(back && *back == argv);
    }
    return 0;
}
