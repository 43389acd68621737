// File content on Linux: reads with O_NOFOLLOW and O_NOATIME in blocks that stay in
// the cache between the read and the digests; CRC-32 by ISA-L, XXH3-128 by xxHash.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <isa-l/crc.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checksum.h"
#include "platform/file_content.h"

namespace tidyrex::platform {

namespace {

constexpr std::size_t kBlock = 256 * 1024;  // stays in L2 between the read and the two digests

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { int f = fd_; fd_ = -1; return f; }

private:
    int fd_;
};

int openForReading(const std::filesystem::path& path, int dirFd = AT_FDCWD, const char* name = nullptr) {
    if (!name) name = path.c_str();
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::openat(dirFd, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(dirFd, name, flags);  // O_NOATIME needs ownership
    return fd;
}

bool isRegularOfSize(int fd, std::uint64_t* size) {
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

ssize_t readSome(int fd, unsigned char* buf, std::size_t count) {
    for (;;) {
        ssize_t n = ::read(fd, buf, count);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

class LinuxContentReader final : public ContentReader {
public:
    LinuxContentReader() : buffer_(kBlock + 1), second_(kBlock + 1), state_(XXH3_createState()) {}
    ~LinuxContentReader() override {
        XXH3_freeState(state_);
        if (dirFd_ >= 0) ::close(dirFd_);
    }

    // The search reads the files of one folder one after another: opening each by its
    // name in the folder held open saves the kernel the walk down the whole path.
    int openInFolder(const std::filesystem::path& path) {
        const std::string& full = path.native();
        std::size_t slash = full.rfind('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == full.size()) return openForReading(path);
        std::string_view dir(full.data(), slash);
        if (dirFd_ < 0 || dir != dirPath_) {
            if (dirFd_ >= 0) ::close(dirFd_);
            dirPath_.assign(dir);
            // Resolved as the full path would be; only the last component is never followed.
            dirFd_ = ::open(dirPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (dirFd_ < 0) {
                dirPath_.clear();
                return openForReading(path);
            }
        }
        return openForReading(path, dirFd_, full.c_str() + slash + 1);
    }

    HashResult hashFile(const std::filesystem::path& path, std::uint64_t expectedSize, bool strong,
                        bool testInUse, std::stop_token stop) override {
        HashResult result;
        Fd fd(openInFolder(path));
        if (fd.get() < 0) return result;
        if (testInUse) {
            // The in-use test on the descriptor already open: a write lease is refused
            // while any other descriptor of the file is open.
            if (::fcntl(fd.get(), F_SETLEASE, F_WRLCK) == 0) {
                ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
            } else if (errno == EAGAIN || errno == EBUSY) {
                result.status = ReadStatus::InUse;
                return result;
            }
        }
        if (expectedSize > kBlock) ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        if (strong) XXH3_128bits_reset(state_);
        std::uint32_t crc = 0;
        std::uint64_t total = 0;
        ReadStatus status = ReadStatus::Ok;
        // No fstat: the size comes from the listing. Each read asks for one byte more
        // than is left, so a file that grew shows without an extra call, and a short
        // read is the end of a regular file. Links are refused by O_NOFOLLOW; a folder
        // fails to read; anything else that does not give exactly the size is Changed.
        for (;;) {
            if (stop.stop_requested()) {
                status = ReadStatus::Stopped;
                break;
            }
            std::uint64_t left = expectedSize - total;
            std::size_t want = left < buffer_.size() ? static_cast<std::size_t>(left) + 1 : buffer_.size();
            ssize_t n = readSome(fd.get(), buffer_.data(), want);
            if (n < 0) {
                status = ReadStatus::Failed;
                break;
            }
            if (n == 0) break;
            total += static_cast<std::uint64_t>(n);
            if (total > expectedSize) break;
            crc = crc32_gzip_refl(crc, buffer_.data(), static_cast<std::uint64_t>(n));
            if (strong) XXH3_128bits_update(state_, buffer_.data(), static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < want) break;
        }
        if (status == ReadStatus::Ok && total != expectedSize) status = ReadStatus::Changed;
        result.status = status;
        result.digest.crc32 = crc;
        if (strong) {
            XXH128_hash_t h = XXH3_128bits_digest(state_);
            result.digest.strongLow = h.low64;
            result.digest.strongHigh = h.high64;
        }
        return result;
    }

    ReadStatus hashHead(const std::filesystem::path& path, std::size_t count, std::uint64_t* hash) override {
        Fd fd(openInFolder(path));
        if (fd.get() < 0) return ReadStatus::Failed;
        if (count > buffer_.size()) count = buffer_.size();
        std::size_t got = 0;
        while (got < count) {
            ssize_t n = readSome(fd.get(), buffer_.data() + got, count - got);
            if (n < 0) return ReadStatus::Failed;
            if (n == 0) return ReadStatus::Changed;
            got += static_cast<std::size_t>(n);
        }
        *hash = XXH3_64bits(buffer_.data(), count);
        return ReadStatus::Ok;
    }

    std::optional<std::string> readTail(const std::filesystem::path& path, std::size_t count) override {
        Fd fd(openForReading(path));
        if (fd.get() < 0) return std::nullopt;
        std::uint64_t size = 0;
        if (!isRegularOfSize(fd.get(), &size) || size < count) return std::nullopt;
        std::string bytes(count, '\0');
        std::size_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(fd.get(), bytes.data() + done, count - done,
                                static_cast<off_t>(size - count + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            done += static_cast<std::size_t>(n);
        }
        return bytes;
    }

    CompareResult compareFiles(const std::filesystem::path& a, const std::filesystem::path& b) override {
        Fd fa(openForReading(a));
        Fd fb(openForReading(b));
        if (fa.get() < 0 || fb.get() < 0) return CompareResult::Failed;
        std::uint64_t sa = 0, sb = 0;
        if (!isRegularOfSize(fa.get(), &sa) || !isRegularOfSize(fb.get(), &sb)) return CompareResult::Failed;
        if (sa != sb) return CompareResult::Different;
        for (;;) {
            ssize_t na = readSome(fa.get(), buffer_.data(), buffer_.size());
            if (na < 0) return CompareResult::Failed;
            std::size_t got = 0;
            while (got < static_cast<std::size_t>(na)) {
                ssize_t nb = readSome(fb.get(), second_.data() + got, static_cast<std::size_t>(na) - got);
                if (nb < 0) return CompareResult::Failed;
                if (nb == 0) return CompareResult::Different;
                got += static_cast<std::size_t>(nb);
            }
            if (na == 0) {
                unsigned char extra;
                return readSome(fb.get(), &extra, 1) == 0 ? CompareResult::Equal : CompareResult::Different;
            }
            if (std::memcmp(buffer_.data(), second_.data(), got) != 0) return CompareResult::Different;
        }
    }

private:
    std::vector<unsigned char> buffer_;
    std::vector<unsigned char> second_;
    XXH3_state_t* state_;
    int dirFd_ = -1;
    std::string dirPath_;
};

}  // namespace

std::unique_ptr<ContentReader> MakeContentReader() { return std::make_unique<LinuxContentReader>(); }

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace tidyrex::platform
