// File content on Linux: reads with O_NOFOLLOW and O_NOATIME in blocks that stay in
// the cache between the read and the digests; CRC-32 by ISA-L, XXH3-128 by xxHash.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <isa-l/crc.h>
#include <xxhash.h>
#ifdef TIDYREX_HAVE_URING
#include <liburing.h>
#endif

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checksum.h"
#include "platform/file_content.h"
#include "platform/file_ops.h"
#include "platform/linux/write_lease.h"

namespace tidyrex::platform {

namespace {

constexpr std::size_t kBlock = 256 * 1024;  // stays in L2 between the read and the two digests
// Batched reads: files per batch, and the largest read a batch makes of one file (a
// whole file of 8 KiB and the byte that shows that it grew, or a first block).
constexpr unsigned kBatch = 128;
constexpr std::size_t kSlotBytes = 8 * 1024 + 1;
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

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

// The in-use test on a descriptor of the file; closing it drops a lease that was
// granted, so the lease is held for no longer than one call.
bool leaseRefusedThenClose(int fd) {
    const bool inUse = WriteLeaseRefused(fd);
    ::close(fd);
    return inUse;
}

constexpr int kInUseFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

ssize_t readSome(int fd, unsigned char* buf, std::size_t count) {
    for (;;) {
        ssize_t n = ::read(fd, buf, count);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

class LinuxContentReader final : public ContentReader {
public:
    explicit LinuxContentReader(ReadBatching batching)
        : buffer_(kBlock + 1), second_(kBlock + 1), state_(XXH3_createState()) {
#ifdef TIDYREX_HAVE_URING
        if (batching == ReadBatching::Plain) ring_ = RingState::Refused;
#else
        (void)batching;
#endif
    }
    ~LinuxContentReader() override {
        XXH3_freeState(state_);
        if (dirFd_ >= 0) ::close(dirFd_);
        for (auto& d : batchDirs_) ::close(d.second);
#ifdef TIDYREX_HAVE_URING
        if (ring_ == RingState::Ready) ::io_uring_queue_exit(&ring_s_);
#endif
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
            // The in-use test on the descriptor already open.
            KeepLeaseBreaksHarmless();
            if (WriteLeaseRefused(fd.get())) {
                result.status = ReadStatus::InUse;
                return result;
            }
            ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
        }
        return digestRest(fd.get(), expectedSize, 0, strong, stop);
    }

    HashResult hashHeadThenFile(const std::filesystem::path& path, std::uint64_t expectedSize, std::size_t count,
                                std::uint64_t* headHash, const std::function<bool(std::uint64_t)>& wantRest,
                                bool* whole, std::stop_token stop) override {
        HashResult result;
        *whole = false;
        Fd fd(openInFolder(path));
        if (fd.get() < 0) return result;
        ReadStatus head = readHead(fd.get(), count);
        if (head != ReadStatus::Ok) {
            result.status = head;
            return result;
        }
        *headHash = XXH3_64bits(buffer_.data(), count);
        if (!wantRest(*headHash)) {
            result.status = ReadStatus::Ok;
            return result;
        }
        *whole = true;
        // The head is still in the buffer: the digests start with it, the reads go on after it.
        return digestRest(fd.get(), expectedSize, count, true, stop);
    }

    ReadStatus hashHead(const std::filesystem::path& path, std::size_t count, std::uint64_t* hash) override {
        Fd fd(openInFolder(path));
        if (fd.get() < 0) return ReadStatus::Failed;
        if (count > buffer_.size()) count = buffer_.size();
        ReadStatus status = readHead(fd.get(), count);
        if (status == ReadStatus::Ok) *hash = XXH3_64bits(buffer_.data(), count);
        return status;
    }

    void hashBatch(std::vector<HashJob>& jobs, const std::function<bool(std::size_t, std::uint64_t)>& wantRest,
                   std::stop_token stop) override {
        for (std::size_t from = 0; from < jobs.size(); from += kBatch) {
            const std::size_t to = std::min<std::size_t>(jobs.size(), from + kBatch);
            if (stop.stop_requested()) {
                for (std::size_t j = from; j < jobs.size(); ++j) jobs[j].status = ReadStatus::Stopped;
                return;
            }
#ifdef TIDYREX_HAVE_URING
            if (ringReady()) {
                ringBatch(jobs, from, to, wantRest, stop);
                continue;
            }
#endif
            for (std::size_t j = from; j < to; ++j) plainJob(jobs[j], j, wantRest, stop);
        }
    }

    void testInUse(const std::vector<std::string>& paths, std::vector<unsigned char>& inUse) override {
        inUse.assign(paths.size(), 0);
        if (!paths.empty()) KeepLeaseBreaksHarmless();
        for (std::size_t from = 0; from < paths.size(); from += kBatch) {
            const std::size_t to = std::min<std::size_t>(paths.size(), from + kBatch);
#ifdef TIDYREX_HAVE_URING
            if (ringReady()) {
                ringInUse(paths, from, to, inUse);
                continue;
            }
#endif
            for (std::size_t k = from; k < to; ++k) inUse[k] = IsFileInUse(paths[k]);
        }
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
    void plainJob(HashJob& job, std::size_t index, const std::function<bool(std::size_t, std::uint64_t)>& wantRest,
                  std::stop_token stop) {
        HashResult r;
        if (job.head == 0) {
            r = hashFile(job.path, job.size, true, false, stop);
            job.whole = true;
        } else {
            r = hashHeadThenFile(
                job.path, job.size, job.head, &job.headHash, [&](std::uint64_t h) { return wantRest(index, h); },
                &job.whole, stop);
        }
        job.status = r.status;
        job.digest = r.digest;
    }

#ifdef TIDYREX_HAVE_URING
    enum class RingState { Untried, Ready, Refused };

    // The ring is made on first use, on the thread that uses the reader. A kernel
    // without io_uring, or one that refuses it (a sandbox, a sysctl), leaves the reader
    // on plain system calls.
    bool ringReady() {
        if (ring_ == RingState::Untried) {
            ring_ = RingState::Refused;
            const unsigned flagSets[] = {IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN,
                                         IORING_SETUP_COOP_TASKRUN, 0};
            for (unsigned flags : flagSets) {
                if (::io_uring_queue_init(4 * kBatch, &ring_s_, flags) == 0) {
                    if (::io_uring_register_files_sparse(&ring_s_, kBatch) == 0) {
                        ring_ = RingState::Ready;
                    } else {
                        ::io_uring_queue_exit(&ring_s_);
                    }
                    break;
                }
            }
        }
        return ring_ == RingState::Ready;
    }

    // Submits what is queued and waits for count completions; each result goes to
    // results[user_data].
    void ringRun(unsigned count, std::vector<int>& results) {
        unsigned seen = 0;
        while (seen < count) {
            int rc = ::io_uring_submit_and_wait(&ring_s_, count - seen);
            if (rc < 0 && rc != -EINTR && rc != -EAGAIN && rc != -EBUSY) break;
            struct io_uring_cqe* cqe;
            unsigned head;
            unsigned n = 0;
            io_uring_for_each_cqe(&ring_s_, head, cqe) {
                if (cqe->user_data < results.size()) results[cqe->user_data] = cqe->res;
                ++n;
            }
            ::io_uring_cq_advance(&ring_s_, n);
            seen += n;
        }
    }

    io_uring_sqe* sqe() {
        io_uring_sqe* e = ::io_uring_get_sqe(&ring_s_);
        if (!e) {
            ::io_uring_submit(&ring_s_);
            e = ::io_uring_get_sqe(&ring_s_);
        }
        return e;
    }

    // The folder of path, held open while the batch runs; name receives the last part.
    int batchDir(const std::string& path, const char** name) {
        std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash + 1 == path.size()) return -1;
        *name = path.c_str() + slash + 1;
        std::string_view dir(path.data(), slash == 0 ? 1 : slash);
        for (auto& d : batchDirs_)
            if (d.first == dir) return d.second;
        std::string d(dir);
        // Resolved as the full path would be; only the last component is never followed.
        int fd = ::open(d.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) batchDirs_.emplace_back(std::move(d), fd);
        return fd;
    }

    // Keeps the last folder for the next batch, which most likely starts in it.
    void keepLastBatchDir() {
        while (batchDirs_.size() > 1) {
            ::close(batchDirs_.front().second);
            batchDirs_.erase(batchDirs_.begin());
        }
    }

    // One batch: every file opened into a slot of the ring and read in one submission;
    // small files are closed in the same chain. Files with a head are read on only when
    // asked, then closed together.
    void ringBatch(std::vector<HashJob>& jobs, std::size_t from, std::size_t to,
                   const std::function<bool(std::size_t, std::uint64_t)>& wantRest, std::stop_token stop) {
        if (slots_.empty()) slots_.assign(static_cast<std::size_t>(kBatch) * kSlotBytes, 0);
        enum : unsigned { kOpen, kRead, kClose, kOps };
        std::vector<int> res(static_cast<std::size_t>(kBatch) * kOps, -ECANCELED);
        std::vector<std::size_t> jobOf;
        std::vector<std::size_t> plain;
        unsigned queued = 0;
        for (std::size_t j = from; j < to; ++j) {
            HashJob& job = jobs[j];
            const bool wholeJob = job.head == 0;
            const std::uint64_t want = wholeJob ? job.size + 1 : job.head;
            const char* name = nullptr;
            int dir = want <= kSlotBytes && (wholeJob || job.size > job.head) ? batchDir(job.path, &name) : -1;
            if (dir < 0) {
                plain.push_back(j);
                continue;
            }
            const auto slot = static_cast<unsigned>(jobOf.size());
            jobOf.push_back(j);
            io_uring_sqe* e = sqe();
            ::io_uring_prep_openat_direct(e, dir, name, (kReadFlags & ~O_CLOEXEC) | O_NOATIME, 0, slot);
            e->flags |= IOSQE_IO_LINK;
            e->user_data = slot * kOps + kOpen;
            e = sqe();
            ::io_uring_prep_read(e, static_cast<int>(slot), slots_.data() + slot * kSlotBytes,
                                 static_cast<unsigned>(want), 0);
            // A whole read asks for one byte more than the size, so it comes back short:
            // a hard link closes the file all the same.
            e->flags |= IOSQE_FIXED_FILE | (wholeJob ? IOSQE_IO_HARDLINK : 0);
            e->user_data = slot * kOps + kRead;
            queued += 2;
            if (wholeJob) {
                e = sqe();
                ::io_uring_prep_close_direct(e, slot);
                e->user_data = slot * kOps + kClose;
                ++queued;
            }
        }
        if (queued > 0) ringRun(queued, res);

        std::vector<unsigned> toClose;
        for (unsigned slot = 0; slot < jobOf.size(); ++slot) {
            const std::size_t j = jobOf[slot];
            HashJob& job = jobs[j];
            const int opened = res[slot * kOps + kOpen];
            const int got = res[slot * kOps + kRead];
            const unsigned char* bytes = slots_.data() + slot * kSlotBytes;
            job.whole = job.head == 0;
            if (opened == -EPERM) {  // O_NOATIME needs ownership: the plain way opens without it
                plain.push_back(j);
                continue;
            }
            if (opened < 0) {
                job.status = ReadStatus::Failed;
                continue;
            }
            if (job.head == 0) {
                if (res[slot * kOps + kClose] != 0) toClose.push_back(slot);
                job.whole = true;
                job.status = got < 0 ? ReadStatus::Failed
                                     : (static_cast<std::uint64_t>(got) != job.size ? ReadStatus::Changed : ReadStatus::Ok);
                job.digest = {};
                if (job.status != ReadStatus::Failed) {
                    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(got, job.size));
                    job.digest.crc32 = crc32_gzip_refl(0, bytes, n);
                    XXH128_hash_t h = XXH3_128bits(bytes, n);
                    job.digest.strongLow = h.low64;
                    job.digest.strongHigh = h.high64;
                }
                continue;
            }
            toClose.push_back(slot);
            if (got < 0) {
                job.status = ReadStatus::Failed;
                continue;
            }
            if (static_cast<std::size_t>(got) < job.head) {
                job.status = ReadStatus::Changed;
                continue;
            }
            job.headHash = XXH3_64bits(bytes, job.head);
            job.status = ReadStatus::Ok;
            if (!wantRest(j, job.headHash)) continue;
            // On the same open: the head starts the digests, the rest is read after it.
            std::memcpy(buffer_.data(), bytes, job.head);
            std::uint64_t offset = job.head;
            HashResult r = digestWith(
                [&](unsigned char* buf, std::size_t count) -> ssize_t {
                    std::vector<int> one(1, -ECANCELED);
                    io_uring_sqe* e = sqe();
                    ::io_uring_prep_read(e, static_cast<int>(slot), buf, static_cast<unsigned>(count), offset);
                    e->flags |= IOSQE_FIXED_FILE;
                    e->user_data = 0;
                    ringRun(1, one);
                    if (one[0] > 0) offset += static_cast<std::uint64_t>(one[0]);
                    if (one[0] < 0) errno = -one[0];
                    return one[0] < 0 ? -1 : one[0];
                },
                job.size, job.head, true, stop);
            job.whole = true;
            job.status = r.status;
            job.digest = r.digest;
        }
        if (!toClose.empty()) {
            std::vector<int> ignored;
            for (unsigned slot : toClose) {
                io_uring_sqe* e = sqe();
                ::io_uring_prep_close_direct(e, slot);
                e->user_data = ~0ull;
            }
            ringRun(static_cast<unsigned>(toClose.size()), ignored);
        }
        keepLastBatchDir();
        std::sort(plain.begin(), plain.end());
        for (std::size_t j : plain) plainJob(jobs[j], j, wantRest, stop);
    }

    // One submission opens a batch of files, each by its name in its folder; each lease
    // test then takes one call on its own descriptor, and the close that drops the lease
    // another.
    void ringInUse(const std::vector<std::string>& paths, std::size_t from, std::size_t to,
                   std::vector<unsigned char>& inUse) {
        std::vector<int> res(to - from, -ECANCELED);
        for (std::size_t k = from; k < to; ++k) {
            const char* name = nullptr;
            int dir = batchDir(paths[k], &name);
            if (dir < 0) {
                dir = AT_FDCWD;
                name = paths[k].c_str();
            }
            io_uring_sqe* e = sqe();
            ::io_uring_prep_openat(e, dir, name, kInUseFlags, 0);
            e->user_data = k - from;
        }
        ringRun(static_cast<unsigned>(to - from), res);
        keepLastBatchDir();
        for (std::size_t k = from; k < to; ++k) {
            const int fd = res[k - from];
            if (fd >= 0) inUse[k] = leaseRefusedThenClose(fd);
            else if (fd == -ECANCELED || fd == -EAGAIN || fd == -EINTR) inUse[k] = IsFileInUse(paths[k]);
        }
    }

    RingState ring_ = RingState::Untried;
    struct io_uring ring_s_ {};
    std::vector<unsigned char> slots_;
#endif

    // The first count bytes (at most a block) into the buffer.
    ReadStatus readHead(int fd, std::size_t& count) {
        if (count > kBlock) count = kBlock;
        std::size_t got = 0;
        while (got < count) {
            ssize_t n = readSome(fd, buffer_.data() + got, count - got);
            if (n < 0) return ReadStatus::Failed;
            if (n == 0) return ReadStatus::Changed;
            got += static_cast<std::size_t>(n);
        }
        return ReadStatus::Ok;
    }

    // Digests a file of expectedSize whose first `already` bytes are at the start of
    // the buffer and were read from fd; reads the rest.
    HashResult digestRest(int fd, std::uint64_t expectedSize, std::size_t already, bool strong, std::stop_token stop) {
        if (expectedSize > kBlock) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return digestWith([fd](unsigned char* buf, std::size_t count) { return readSome(fd, buf, count); }, expectedSize,
                          already, strong, stop);
    }

    // The same with the reads done by readFn(buffer, count) (as read(2)).
    template <class ReadFn>
    HashResult digestWith(ReadFn readFn, std::uint64_t expectedSize, std::size_t already, bool strong,
                          std::stop_token stop) {
        HashResult result;
        if (strong) XXH3_128bits_reset(state_);
        std::uint32_t crc = 0;
        std::uint64_t total = already;
        ReadStatus status = ReadStatus::Ok;
        if (already > 0) {
            crc = crc32_gzip_refl(crc, buffer_.data(), already);
            if (strong) XXH3_128bits_update(state_, buffer_.data(), already);
        }
        // No fstat: the size comes from the listing. Each read asks for one byte more
        // than is left, so a file that grew shows without an extra call, and a short
        // read is the end of a regular file. Links are refused by O_NOFOLLOW; a folder
        // fails to read; anything else that does not give exactly the size is Changed.
        for (;;) {
            if (stop.stop_requested()) {
                status = ReadStatus::Stopped;
                break;
            }
            std::uint64_t left = expectedSize >= total ? expectedSize - total : 0;
            std::size_t want = left < buffer_.size() ? static_cast<std::size_t>(left) + 1 : buffer_.size();
            ssize_t n = readFn(buffer_.data(), want);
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

    std::vector<unsigned char> buffer_;
    std::vector<unsigned char> second_;
    XXH3_state_t* state_;
    int dirFd_ = -1;
    std::string dirPath_;
    std::vector<std::pair<std::string, int>> batchDirs_;
};

}  // namespace

std::unique_ptr<ContentReader> MakeContentReader(ReadBatching batching) {
    return std::make_unique<LinuxContentReader>(batching);
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace tidyrex::platform
