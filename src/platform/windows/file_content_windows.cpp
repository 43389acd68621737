// File content for the duplicate finder on Windows: one sequential read per file that
// feeds the CRC-32 and XXH3-128 at once. Reparse points are never read through; the
// in-use test is an open without sharing. xxHash is used as a header (inline).

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>
#include <vector>

#include "platform/checksum.h"
#include "platform/file_content.h"
#include "platform/windows/win_file.h"
#include "platform/windows/win_text.h"

namespace tidyrex::platform {

namespace fs = std::filesystem;

namespace {

// WindowsContentReader hashes file content for the duplicate finder through one reused buffer
// (kBlock + 1 bytes) and one XXH3 state, so calls on one reader must not overlap. hashFile opens a
// file and runs digest over it, feeding CRC-32 and, when strong, XXH3-128 in a single pass.
// hashHead and hashHeadThenFile first read a fixed prefix and take its XXH3-64; hashHeadThenFile
// then asks the caller whether the rest is wanted and continues the digest from the prefix still
// in the buffer. hashBatch drives jobs one by one through these two paths, and compareFiles checks
// two files byte for byte.
constexpr std::size_t kBlock = 1 << 20;

// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so isRegular then
// rejects it instead of reading through it.
win::Handle openContent(const fs::path& path, DWORD share) {
    return win::Handle(CreateFileW(win::LongPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Lets other processes read, write and delete the file while it is read; an open with
// FILE_SHARE_READ alone fails instead when another handle has it open for writing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True only when the handle's status can be read and reports a plain file; a failed status counts
// as not regular.
bool isRegular(HANDLE h) {
    auto st = win::StatusOfHandle(h);
    return st && st->kind == EntryKind::File;
}

// ReadFile as read(2): bytes read, 0 at the end, -1 on failure.
long long readSome(HANDLE h, unsigned char* buffer, std::size_t count) {
    DWORD got = 0;
    if (!ReadFile(h, buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
    return got;
}

class WindowsContentReader final : public ContentReader {
public:
    WindowsContentReader() : buffer_(kBlock + 1), state_(XXH3_createState()) {}
    ~WindowsContentReader() override { XXH3_freeState(state_); }

    HashResult hashFile(const fs::path& path, std::uint64_t expectedSize, bool strong, bool testInUse,
                        std::stop_token stop) override {
        HashResult result;
        // With testInUse only read sharing is offered, so a file open elsewhere for writing fails
        // with ERROR_SHARING_VIOLATION and is reported InUse; any other open failure is Failed.
        win::Handle h = openContent(path, testInUse ? FILE_SHARE_READ : kShareAll);
        if (!h.valid()) {
            result.status = GetLastError() == ERROR_SHARING_VIOLATION ? ReadStatus::InUse : ReadStatus::Failed;
            return result;
        }
        // Something other than a plain file now stands at the path (a link or folder), so the
        // entry is reported Changed.
        if (!isRegular(h.get())) {
            result.status = ReadStatus::Changed;
            return result;
        }
        return digest(h.get(), expectedSize, 0, strong, stop);
    }

    ReadStatus hashHead(const fs::path& path, std::size_t count, std::uint64_t* hash) override {
        win::Handle h = openContent(path, kShareAll);
        if (!h.valid() || !isRegular(h.get())) return ReadStatus::Failed;
        // The prefix must fit the buffer, so count is capped at kBlock + 1 bytes.
        if (count > buffer_.size()) count = buffer_.size();
        ReadStatus status = readHead(h.get(), count);
        // readHead returns Changed when the file is shorter than count, and then *hash is left
        // untouched.
        if (status == ReadStatus::Ok) *hash = XXH3_64bits(buffer_.data(), count);
        return status;
    }

    HashResult hashHeadThenFile(const fs::path& path, std::uint64_t expectedSize, std::size_t count,
                                std::uint64_t* headHash, const std::function<bool(std::uint64_t)>& wantRest, bool* whole,
                                std::stop_token stop) override {
        HashResult result;
        *whole = false;
        win::Handle h = openContent(path, kShareAll);
        if (!h.valid() || !isRegular(h.get())) return result;
        if (count > buffer_.size()) count = buffer_.size();
        ReadStatus head = readHead(h.get(), count);
        if (head != ReadStatus::Ok) {
            result.status = head;
            return result;
        }
        *headHash = XXH3_64bits(buffer_.data(), count);
        // When the caller declines the rest, the status is Ok, *whole stays false and the digest
        // stays empty.
        if (!wantRest(*headHash)) {
            result.status = ReadStatus::Ok;
            return result;
        }
        *whole = true;
        // The prefix that readHead left in buffer_ goes into the digest first, so the file is read
        // only once.
        return digest(h.get(), expectedSize, count, true, stop);
    }

    // One file after the other: Windows has no batched opens.
    void hashBatch(std::vector<HashJob>& jobs, const std::function<bool(std::size_t, std::uint64_t)>& wantRest,
                   std::stop_token stop) override {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            HashJob& job = jobs[i];
            // After a stop each remaining job is marked Stopped without being opened.
            if (stop.stop_requested()) {
                job.status = ReadStatus::Stopped;
                continue;
            }
            // With no prefix, or a file no larger than its prefix (size 4096, head 4096), the
            // whole file is hashed directly, since the head-first path would read every byte
            // anyway.
            if (job.head == 0 || job.size <= job.head) {
                HashResult r = hashFile(job.path, job.size, true, false, stop);
                job.status = r.status;
                job.digest = r.digest;
                job.whole = true;
            } else {
                HashResult r = hashHeadThenFile(
                    job.path, job.size, job.head, &job.headHash,
                    [&](std::uint64_t h) { return wantRest(i, h); }, &job.whole, stop);
                job.status = r.status;
                job.digest = r.digest;
            }
        }
    }

    void testInUse(const std::vector<std::string>& paths, std::vector<unsigned char>& inUse) override {
        inUse.assign(paths.size(), 0);
        for (std::size_t k = 0; k < paths.size(); ++k) {
            // A share mode of 0 fails on any other open handle, whatever its access; only that
            // sharing violation marks the path in use, so a missing file counts as not in use.
            win::Handle h = openContent(fs::path(win::Wide(paths[k])), 0);
            inUse[k] = !h.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
        }
    }

    std::optional<std::string> readTail(const fs::path& path, std::size_t count) override {
        win::Handle h = openContent(path, kShareAll);
        if (!h.valid()) return std::nullopt;
        auto st = win::StatusOfHandle(h.get());
        // A file shorter than count gives nullopt rather than a shorter tail.
        if (!st || st->kind != EntryKind::File || st->size < count) return std::nullopt;
        LARGE_INTEGER at;
        // Size 1000 with count 16 seeks to offset 984.
        at.QuadPart = static_cast<LONGLONG>(st->size - count);
        if (!SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN)) return std::nullopt;
        std::string out(count, '\0');
        std::size_t done = 0;
        while (done < count) {
            long long n = readSome(h.get(), reinterpret_cast<unsigned char*>(out.data()) + done, count - done);
            // An early end (the file shrank after its size was read) gives nullopt.
            if (n <= 0) return std::nullopt;
            done += static_cast<std::size_t>(n);
        }
        return out;
    }

    CompareResult compareFiles(const fs::path& a, const fs::path& b) override {
        win::Handle ha = openContent(a, kShareAll), hb = openContent(b, kShareAll);
        if (!ha.valid() || !hb.valid() || !isRegular(ha.get()) || !isRegular(hb.get())) return CompareResult::Failed;
        std::vector<unsigned char> other(kBlock);
        for (;;) {
            // readFull fills each block except at the end of a file, so unequal counts mean the
            // lengths differ.
            long long na = readFull(ha.get(), buffer_.data(), kBlock);
            long long nb = readFull(hb.get(), other.data(), kBlock);
            if (na < 0 || nb < 0) return CompareResult::Failed;
            if (na != nb || std::memcmp(buffer_.data(), other.data(), static_cast<std::size_t>(na)) != 0)
                return CompareResult::Different;
            // Both files ended together with every block equal.
            if (na == 0) return CompareResult::Equal;
        }
    }

private:
    // ReadFile may return fewer bytes than asked for, so the loop keeps reading until count bytes
    // arrive, the file ends (a shorter count) or an error occurs (-1).
    long long readFull(HANDLE h, unsigned char* buffer, std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            long long n = readSome(h, buffer + done, count - done);
            if (n < 0) return -1;
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<long long>(done);
    }

    ReadStatus readHead(HANDLE h, std::size_t count) {
        long long n = readFull(h, buffer_.data(), count);
        if (n < 0) return ReadStatus::Failed;
        // A short prefix means the file shrank below the prefix length.
        return static_cast<std::size_t>(n) == count ? ReadStatus::Ok : ReadStatus::Changed;
    }

    // Digests a file of expectedSize whose first `already` bytes are at the start of the
    // buffer; anything but exactly that size is Changed.
    HashResult digest(HANDLE h, std::uint64_t expectedSize, std::size_t already, bool strong, std::stop_token stop) {
        HashResult result;
        if (strong) XXH3_128bits_reset(state_);
        std::uint32_t crc = 0;
        std::uint64_t total = already;
        ReadStatus status = ReadStatus::Ok;
        if (already > 0) {
            crc = Crc32Portable(crc, buffer_.data(), already);
            if (strong) XXH3_128bits_update(state_, buffer_.data(), already);
        }
        for (;;) {
            if (stop.stop_requested()) {
                status = ReadStatus::Stopped;
                break;
            }
            // One byte more than the expected remainder is asked for, so growth shows up: with
            // expectedSize 100 and total 0, want is 101; a 100-byte file returns 100, then 0, and
            // ends Ok, while a 150-byte file returns 101 and stops as Changed. A remainder of
            // kBlock or more asks for a full kBlock.
            std::uint64_t left = expectedSize >= total ? expectedSize - total : 0;
            std::size_t want = left < kBlock ? static_cast<std::size_t>(left) + 1 : kBlock;
            long long n = readSome(h, buffer_.data(), want);
            if (n < 0) {
                status = ReadStatus::Failed;
                break;
            }
            if (n == 0) break;
            total += static_cast<std::uint64_t>(n);
            // Bytes past expectedSize are neither hashed nor counted as valid; the mismatch below
            // turns into Changed.
            if (total > expectedSize) break;
            crc = Crc32Portable(crc, buffer_.data(), static_cast<std::size_t>(n));
            if (strong) XXH3_128bits_update(state_, buffer_.data(), static_cast<std::size_t>(n));
        }
        // A stop or a read failure keeps its own status even when the count also differs.
        if (status == ReadStatus::Ok && total != expectedSize) status = ReadStatus::Changed;
        result.status = status;
        result.digest.crc32 = crc;
        if (strong) {
            XXH128_hash_t d = XXH3_128bits_digest(state_);
            result.digest.strongLow = d.low64;
            result.digest.strongHigh = d.high64;
        }
        return result;
    }

    std::vector<unsigned char> buffer_;
    XXH3_state_t* state_;
};

}  // namespace

// The batching choice is ignored: every caller gets the same sequential reader.
std::unique_ptr<ContentReader> MakeContentReader(ReadBatching) { return std::make_unique<WindowsContentReader>(); }

// Always the portable CRC-32, so checksums match those computed by digest.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) { return Crc32Portable(crc, data, size); }

}  // namespace tidyrex::platform
