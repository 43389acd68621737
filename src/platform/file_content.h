#pragma once
// Reading file content for the duplicate finder: whole-file reads that checksum the
// content in one pass, the tail of a file (ID3 tags), and byte comparison. A final
// symbolic link is never followed.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tidyrex::platform {

// CRC-32 (IEEE 802.3) plus a 128-bit hash of the same bytes: two files of equal size
// whose digests are equal are taken as equal in content.
struct ContentDigest {
    std::uint32_t crc32 = 0;
    std::uint64_t strongLow = 0;
    std::uint64_t strongHigh = 0;
    bool operator==(const ContentDigest&) const = default;
};

enum class ReadStatus { Ok, Failed, Changed, InUse, Stopped };

struct HashResult {
    ReadStatus status = ReadStatus::Failed;
    ContentDigest digest;
};

enum class CompareResult { Equal, Different, Failed };

// One file of a batch read (see ContentReader::hashBatch).
struct HashJob {
    std::string path;
    std::uint64_t size = 0;  // the size the listing gave
    // 0: digest the whole file (as hashFile with strong = true). Else (a file of more
    // than head bytes): hash its first head bytes, then digest the whole file only when
    // asked to (as hashHeadThenFile).
    std::size_t head = 0;
    // Results.
    ReadStatus status = ReadStatus::Failed;
    ContentDigest digest;
    std::uint64_t headHash = 0;
    bool whole = false;  // digest holds the whole file
};

// One reader per thread: it owns its read buffers.
class ContentReader {
public:
    virtual ~ContentReader() = default;

    // Reads the whole regular file once and digests it. Changed when it is no longer a
    // regular file of expectedSize (or its length changed while reading); InUse when
    // testInUse is set and another process has the file open (then nothing is read);
    // the strong hash is only computed when strong is true.
    virtual HashResult hashFile(const std::filesystem::path& path, std::uint64_t expectedSize, bool strong,
                                bool testInUse, std::stop_token stop) = 0;

    // A 64-bit hash of the first count bytes of a file of expectedSize (more than count):
    // a cheap first pass that sets apart files of equal size whose starts differ.
    // Failed when it cannot be opened or read, Changed when it is shorter than count.
    virtual ReadStatus hashHead(const std::filesystem::path& path, std::size_t count, std::uint64_t* hash) = 0;

    // hashHead and hashFile on one open, for a file of expectedSize (more than count)
    // that may not need to be read to its end: hashes the first count bytes into
    // *headHash and asks wantRest with that hash; when it says yes, reads on to the end
    // and digests the whole file as hashFile does (*whole = true), else stops there
    // (status Ok, *whole = false). Statuses as hashHead, then as hashFile.
    virtual HashResult hashHeadThenFile(const std::filesystem::path& path, std::uint64_t expectedSize,
                                        std::size_t count, std::uint64_t* headHash,
                                        const std::function<bool(std::uint64_t)>& wantRest, bool* whole,
                                        std::stop_token stop) = 0;

    // hashFile or hashHeadThenFile on each job, with the system calls of many files
    // batched where the system allows it: one call opens, reads and closes a whole
    // batch of small files. wantRest(index, headHash) is asked for each job with a head,
    // in the order of jobs, once the heads are read.
    virtual void hashBatch(std::vector<HashJob>& jobs,
                           const std::function<bool(std::size_t, std::uint64_t)>& wantRest, std::stop_token stop) = 0;

    // The in-use test (as IsFileInUse: a write lease is refused while another
    // descriptor of the file is open) of many files: inUse[k] is set to 1 for paths[k]
    // in use, 0 otherwise (also when it cannot be opened). The opens are batched where
    // the system allows it; each lease is dropped at once.
    virtual void testInUse(const std::vector<std::string>& paths, std::vector<unsigned char>& inUse) = 0;

    // The last count bytes of a regular file at least count long, else nullopt.
    virtual std::optional<std::string> readTail(const std::filesystem::path& path, std::size_t count) = 0;

    // Byte comparison of two regular files (no links followed).
    virtual CompareResult compareFiles(const std::filesystem::path& a, const std::filesystem::path& b) = 0;
};

// Batched: the batches go through the system's batching interface where it is there
// and allowed, else one call per file. Plain: one call per file always (the same
// results; for comparison).
enum class ReadBatching { Batched, Plain };

std::unique_ptr<ContentReader> MakeContentReader(ReadBatching batching = ReadBatching::Batched);

}  // namespace tidyrex::platform
