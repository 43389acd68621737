/*
 * Holds the duplicate finder's per-file tests. SameDateTime compares local times to the second.
 * The ID3 readers turn a file's last 128 bytes into title, artist and album. FileNameOf and
 * FolderOf split a full path at its last "/". RecordsMatch applies each chosen criterion in turn
 * and rejects a pair at the first one that differs.
 */
#include "core/duplicates/tdfl.h"

#include "core/duplicates/dup_match.h"

namespace tidyrex::duplicates {

// Fields below the second are not compared, so times that differ only in a finer part count as
// equal.
bool SameDateTime(const platform::LocalDateTime& a, const platform::LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
}

namespace {

std::string tagField(std::string_view tag, std::size_t from, std::size_t to) {
    // The bounds are inclusive, so the field 3..32 yields 30 characters; spaces, NULs and other
    // control bytes at both ends are trimmed.
    std::string_view f = tag.substr(from, to - from + 1);
    while (!f.empty() && static_cast<unsigned char>(f.front()) <= 32) f.remove_prefix(1);
    while (!f.empty() && static_cast<unsigned char>(f.back()) <= 32) f.remove_suffix(1);
    return std::string(f);
}

}  // namespace

Id3Fields Id3FromTail(const std::optional<std::string>& tail, std::string_view fileName) {
    // Anything other than exactly 128 bytes starting with "TAG" gives the fallback: the file name
    // as the title, and " " as artist and album.
    if (!tail || tail->size() != 128 || tail->compare(0, 3, "TAG") != 0)
        return {std::string(fileName), " ", " "};
    std::string_view tag = *tail;
    // The tag's fixed layout puts the title at 3..32, the artist at 33..62 and the album at
    // 63..92, in the order of Id3Fields.
    return {tagField(tag, 3, 32), tagField(tag, 33, 62), tagField(tag, 63, 92)};
}

Id3Fields ReadId3(platform::ContentReader& reader, const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return Id3FromTail(reader.readTail(path, 128), name);
}

std::string_view FileNameOf(std::string_view fullName) {
    std::size_t slash = fullName.rfind('/');
    return slash == std::string_view::npos ? fullName : fullName.substr(slash + 1);
}

std::string_view FolderOf(std::string_view fullName) {
    std::size_t slash = fullName.rfind('/');
    if (slash == std::string_view::npos) return {};
    // "/a" keeps the root and gives "/", "a/b/c" gives "a/b", and a name without "/" gives an
    // empty folder.
    return fullName.substr(0, slash == 0 ? 1 : slash);
}

bool RecordsMatch(const TDFL& a, const TDFL& b, const DetectCriteria& c, const Id3Fields* ia, const Id3Fields* ib) {
    if (c.fileName && !EqualNoCaseAscii(FileNameOf(a.FullName), FileNameOf(b.FullName))) return false;
    if (c.fileSize && a.Size != b.Size) return false;
    if (c.content) {
        // The content criterion also requires equal sizes, even when the size criterion is off.
        if (a.Size != b.Size || a.Checksum != b.Checksum) return false;
        // A 32-bit checksum collides; where both sides carry the strong hash it decides.
        if (a.strong && b.strong && *a.strong != *b.strong) return false;
    }
    if (c.creationDate && !SameDateTime(a.Created, b.Created)) return false;
    if (c.modificationDate && !SameDateTime(a.Modified, b.Modified)) return false;
    // When either ID3 pointer is null, the ID3 criteria are skipped, so the pair can still match
    // on the other criteria alone.
    if (c.anyId3() && ia && ib) {
        if (c.id3Artist && !EqualNoCaseAscii(ia->artist, ib->artist)) return false;
        if (c.id3Album && !EqualNoCaseAscii(ia->album, ib->album)) return false;
        if (c.id3Title && !EqualNoCaseAscii(ia->title, ib->title)) return false;
    }
    return true;
}

}  // namespace tidyrex::duplicates
