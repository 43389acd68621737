// Language files and links.ini: the INI reader with the profile-function rules, every
// lookup a screen makes, and the information text of the language list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/localisation/language_file.h"
#include "core/localisation/localisation.h"
#include "core/text/encoding.h"
#include "core/text/ini_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidyrex;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LanguageFile lang = LanguageFile::FromBytes("fuzz.lng", bytes);
    const IniFile& ini = lang.Ini();
    FUZZ_CHECK(IsValidUtf8(lang.InfoText()));

    // Whatever is listed can be looked up, with the value the listing gives.
    for (const auto& section : ini.Sections()) {
        FUZZ_CHECK(ini.SectionExists(section));
        for (const auto& [key, value] : ini.SectionValues(section)) {
            auto found = ini.Value(section, key);
            FUZZ_CHECK(found && *found == value);
            FUZZ_CHECK(lang.Text(section, key, "default") == value);
            FUZZ_CHECK(IsValidUtf8(value));
            FUZZ_CHECK(value.size() <= 4 * IniFile::kMaxValueChars);
        }
        FUZZ_CHECK(ini.Keys(section).size() == ini.SectionValues(section).size());
    }
    (void)lang.Text("Main", "TX", "Disk cleanup");
    (void)lang.Text("", "", "");

    // The same bytes as links.ini.
    Localisation loc(LanguageFile::FromBytes("english.lng", bytes), IniFile::Parse(bytes));
    for (std::string_view key : {"Help", "HomeURL", "Support", "Update", "Download", ""})
        (void)LinkWithReferrer(loc.LinkText(key));
    (void)loc.HelpFile("/usr/share/pelmora-tidyrex");
    return 0;
}
