// The least the duplicate search's content pass can cost on this kernel: the same
// io_uring operations on the same files (open by name in the folder, one read, close),
// on the same number of threads, with no hashing and no bookkeeping. Built and run by
// bench/content_floor.sh, which gives it the files of a tree that share their size.
//
//   content_floor THREADS < LIST      (LIST: one "size<TAB>path" per line)

#define _GNU_SOURCE
#include <fcntl.h>
#include <liburing.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { kBatch = 128, kSmall = 8192, kHead = 4096 };

struct File {
    long size;
    char* path;
};

static struct File* files;
static size_t fileCount;
static atomic_size_t next;
static atomic_long failures;

static void drain(struct io_uring* ring, unsigned count) {
    unsigned seen = 0;
    while (seen < count) {
        io_uring_submit_and_wait(ring, count - seen);
        struct io_uring_cqe* cqe;
        unsigned head, n = 0;
        io_uring_for_each_cqe(ring, head, cqe) {
            if (cqe->res < 0 && cqe->user_data) ++failures;
            ++n;
        }
        io_uring_cq_advance(ring, n);
        seen += n;
    }
}

// Runs of kBatch neighbours, as the search takes them: a file of up to 8 KiB is read
// whole (one byte more than its size) and closed in the same chain; a larger one has its
// first 4 KiB read and is closed in a second submission. Folders are opened with O_PATH
// and stay open until their batch is done.
static void* work(void* unused) {
    (void)unused;
    static __thread char slots[kBatch][kSmall + 1];
    struct io_uring ring;
    if (io_uring_queue_init(4 * kBatch, &ring, IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN) != 0 ||
        io_uring_register_files_sparse(&ring, kBatch) != 0) {
        fprintf(stderr, "no io_uring here\n");
        exit(2);
    }
    char folder[4096] = "";
    int folderFd = -1;
    for (;;) {
        size_t from = atomic_fetch_add(&next, kBatch);
        if (from >= fileCount) break;
        size_t to = from + kBatch < fileCount ? from + kBatch : fileCount;
        int held[kBatch + 1], heldCount = 0, headSlots[kBatch], headCount = 0;
        unsigned queued = 0;
        for (size_t i = from; i < to; ++i) {
            char* slash = strrchr(files[i].path, '/');
            size_t length = (size_t)(slash - files[i].path);
            if (length >= sizeof folder) continue;
            if (folderFd < 0 || strncmp(folder, files[i].path, length) != 0 || folder[length] != '\0') {
                if (folderFd >= 0) held[heldCount++] = folderFd;
                memcpy(folder, files[i].path, length);
                folder[length] = '\0';
                folderFd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
            }
            const unsigned slot = (unsigned)(i - from);
            const int whole = files[i].size <= kSmall;
            struct io_uring_sqe* e = io_uring_get_sqe(&ring);
            io_uring_prep_openat_direct(e, folderFd, slash + 1, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_NOATIME,
                                        0, slot);
            e->flags |= IOSQE_IO_LINK;
            e->user_data = 1;
            e = io_uring_get_sqe(&ring);
            io_uring_prep_read(e, (int)slot, slots[slot], whole ? (unsigned)files[i].size + 1 : kHead, 0);
            e->flags |= IOSQE_FIXED_FILE | (whole ? IOSQE_IO_HARDLINK : 0);
            e->user_data = 1;
            queued += 2;
            if (whole) {
                e = io_uring_get_sqe(&ring);
                io_uring_prep_close_direct(e, slot);
                e->user_data = 0;
                ++queued;
            } else {
                headSlots[headCount++] = (int)slot;
            }
        }
        drain(&ring, queued);
        for (int k = 0; k < headCount; ++k) {
            struct io_uring_sqe* e = io_uring_get_sqe(&ring);
            io_uring_prep_close_direct(e, (unsigned)headSlots[k]);
            e->user_data = 0;
        }
        if (headCount > 0) drain(&ring, (unsigned)headCount);
        for (int k = 0; k < heldCount; ++k) close(held[k]);
    }
    if (folderFd >= 0) close(folderFd);
    io_uring_queue_exit(&ring);
    return NULL;
}

int main(int argc, char** argv) {
    int threads = argc > 1 ? atoi(argv[1]) : 2;
    if (threads < 1 || threads > 64) threads = 2;
    size_t capacity = 1 << 16;
    files = malloc(capacity * sizeof *files);
    char* line = NULL;
    size_t lineSize = 0;
    ssize_t n;
    while ((n = getline(&line, &lineSize, stdin)) > 0) {
        if (line[n - 1] == '\n') line[--n] = '\0';
        char* tab = strchr(line, '\t');
        if (!tab || tab[1] != '/') continue;
        if (fileCount == capacity) files = realloc(files, (capacity *= 2) * sizeof *files);
        files[fileCount].size = strtol(line, NULL, 10);
        files[fileCount].path = strdup(tab + 1);
        ++fileCount;
    }
    free(line);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pthread_t helpers[64];
    for (int t = 1; t < threads; ++t) pthread_create(&helpers[t], NULL, work, NULL);
    work(NULL);
    for (int t = 1; t < threads; ++t) pthread_join(helpers[t], NULL);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    printf("%zu files, %d threads: %.3f s, %ld failed\n", fileCount, threads,
           (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9, (long)failures);
    return 0;
}
