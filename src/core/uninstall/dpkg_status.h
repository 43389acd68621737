#pragma once
// The dpkg status database (/var/lib/dpkg/status) and apt's extended_states:
// stanzas of "Field: value" lines separated by blank lines.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/uninstall/uninstall_record.h"

namespace tidyrex::uninstall {

struct Stanza {
    std::vector<std::pair<std::string, std::string>> fields;  // in file order
    // A field's value (names ignore case); continuation lines joined with "\n".
    std::optional<std::string> get(std::string_view name) const;
};

// Splits control-file text into stanzas. Blank lines (also of blanks only) end a
// stanza; lines starting with a blank or tab continue the previous field; other
// lines without a colon, and "#" comments, are skipped; a stanza without fields is
// dropped. Never fails.
std::vector<Stanza> ParseStanzas(std::string_view text);

// "name" or "name:arch" of the packages apt marked as installed automatically.
std::set<std::string> AutoInstalledPackages(std::string_view extendedStates);

// True for a name dpkg accepts: [a-z0-9][a-z0-9+.-]+, optionally ":arch".
bool IsValidPackageName(std::string_view name);

// The installed packages of a status database as uninstall entries, in file order.
// A package counts when its state is "installed" with the flag "ok", whatever is
// wanted (held and marked-for-removal packages are still on disk). Libraries
// (sections libs, oldlibs, libdevel, debug), essential and required packages and
// those apt installed automatically are marked IsUpdate: the "Show updates" switch
// shows them. elevation goes before "apt-get remove -- NAME" (e.g. "pkexec").
// apt records the automatic mark of an "Architecture: all" package under the native
// architecture: nativeArch names it, and when empty it is taken from the status
// database (the architecture of the installed dpkg package).
std::vector<SourceEntry> DpkgEntries(std::string_view status, std::string_view extendedStates,
                                     const std::vector<std::string>& elevation, std::string nativeArch = {});

// The architecture of the installed dpkg package of a status text (dpkg is always of
// the native architecture); empty when the text has none.
std::string NativeArchitecture(const std::vector<Stanza>& status);

// The argument vector as text a user can read and paste into a shell (single quotes
// where needed).
std::string QuoteCommand(const std::vector<std::string>& argv);

}  // namespace tidyrex::uninstall
