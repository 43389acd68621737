// The settings hive file: the strict and the forgiving reader, the written form of
// whatever was salvaged, and the typed reads of every setting from such a hive.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/options.h"
#include "core/settings/settings.h"
#include "core/text/format.h"
#include "fuzz_check.h"
#include "platform/registry_hive.h"

namespace {

using namespace tidyrex;
using platform::RegistryHive;
using platform::RegRoot;

// A registry whose current-user root is the hive read from the input.
class HiveOnly final : public platform::HiveRegistry {
public:
    explicit HiveOnly(RegistryHive h) { hive(RegRoot::CurrentUser) = std::move(h); }
    bool flush() override { return true; }
};

// Every key below key, depth first, with the typed reads a setting reader makes.
void ReadAll(platform::Registry& reg, const std::string& key, int depth) {
    Settings s(reg);
    FUZZ_CHECK(s.OpenKey(key, false));
    for (const auto& name : reg.valueNames(RegRoot::CurrentUser, key)) {
        FUZZ_CHECK(reg.readValue(RegRoot::CurrentUser, key, name).has_value());
        (void)s.ReadBool(name);
        (void)s.ReadInteger(name);
        (void)s.ReadString(name);
        if (auto d = s.ReadDateTime(name)) (void)FromDateValue(*d);
    }
    s.CloseKey();
    if (depth > 64) return;
    for (const auto& sub : reg.subKeys(RegRoot::CurrentUser, key)) {
        std::string child = key == "\\" ? "\\" + sub : key + "\\" + sub;
        FUZZ_CHECK(reg.keyExists(RegRoot::CurrentUser, child));
        ReadAll(reg, child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<RegistryHive::ParseError> problems;
    RegistryHive salvaged = RegistryHive::salvage(text, &problems);
    RegistryHive::ParseError error;
    auto strict = RegistryHive::parse(text, &error);
    // The strict reader accepts exactly the texts the forgiving one finds whole.
    FUZZ_CHECK(strict.has_value() == problems.empty());
    const std::string written = salvaged.toText();
    if (strict) FUZZ_CHECK(strict->toText() == written);

    // What was salvaged is written in a form the strict reader takes back unchanged.
    auto back = RegistryHive::parse(written, &error);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->toText() == written);

    HiveOnly reg(std::move(salvaged));
    ReadAll(reg, "\\", 0);
    Options options(reg, "/nonexistent/data");
    for (const auto& info : OptionCatalogue()) (void)options.rawText(info.name);
    if (auto v = options.Config_Version()) (void)FromDateValue(*v);
    return 0;
}
