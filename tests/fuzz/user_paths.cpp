// The user's own scan folders (userpath.ini): the file read into the target list with
// volumes of every kind, and the check marks restored from the stored value.
//
// The target list reads the file from the data folder, so each input is written there
// first: one small file in a private temporary folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "core/cleanup/targets.h"
#include "core/settings/options.h"
#include "fuzz_check.h"
#include "platform/memory/memory_registry.h"
#include "platform/memory/memory_volumes.h"

namespace {

namespace fs = std::filesystem;
using namespace tidyrex;

const fs::path& DataFolder() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("tidyrex-fuzz-userpath-" + std::to_string(std::random_device{}()));
        fs::create_directories(p);
        std::atexit([] { std::error_code ec; fs::remove_all(DataFolder(), ec); });
        return p;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = DataFolder() / std::string(cleanup::kUserPathFile);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    platform::MemoryVolumes volumes;
    volumes.add("/", platform::VolumeKind::Fixed, true, true);
    volumes.add("/media/stick", platform::VolumeKind::Removable);
    volumes.add("/mnt/share", platform::VolumeKind::Remote);
    volumes.add("/media/cdrom", platform::VolumeKind::CDROM);

    cleanup::TargetList list(volumes, DataFolder(), "/home/fuzz");
    list.FillTargetList();
    FUZZ_CHECK(list.problems().empty());
    std::size_t userFolders = 0;
    for (std::size_t i = 0; i < list.rows().size(); ++i) {
        const auto& row = list.rows()[i];
        FUZZ_CHECK(!row.caption.empty() && row.caption.back() == '/');
        if (list.IsUserFolder(i)) ++userFolders;
        // A folder is listed once.
        for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(list.rows()[j].caption != row.caption);
    }

    // The marks come from the stored value, whatever it holds: the input's first line.
    platform::MemoryRegistry registry;
    Options options(registry, DataFolder());
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    options.setString("CheckedDrives", bytes.substr(0, bytes.find('\n')));
    list.ApplyCheckedDrives(options);
    for (const auto& t : list.CheckedTargets()) FUZZ_CHECK(!t.empty());
    FUZZ_CHECK(list.SaveCheckedDrives(options));
    return 0;
}
