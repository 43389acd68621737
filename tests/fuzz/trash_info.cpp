// .trashinfo files of the freedesktop.org trash: the reader, and the percent-encoding of
// the Path key both ways for any bytes a file name can hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/trash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tidyrex::platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto info = ParseTrashInfo(bytes)) {
        FUZZ_CHECK(!info->path.empty());
        FUZZ_CHECK(info->path.find('\0') == std::string::npos);
    }
    // The input as a path: what is written is read back exactly.
    FUZZ_CHECK(TrashPercentDecode(TrashPercentEncode(bytes)) == bytes);
    if (!bytes.empty() && bytes.find('\0') == std::string_view::npos) {
        auto back = ParseTrashInfo(TrashInfoText(bytes, "2009-04-09T10:20:30"));
        FUZZ_CHECK(back && back->path == bytes && back->deletionDate == "2009-04-09T10:20:30");
    }
    return 0;
}
