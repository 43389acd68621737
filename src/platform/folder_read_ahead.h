#pragma once
// Listing read-ahead for a depth-first walk over FolderReaders: while the walk works
// through a folder's entries, a second thread opens and lists the sub-folders the walk
// said it will enter next, each relative to its parent's open descriptor, exactly as
// FolderReader::readChild would. The walk keeps every decision and its order; it only
// takes a listing that is ready (or waits for the one being read) instead of reading it.
//
// Use from one thread (the walk's):
//   push(parent, children)   when the walk starts on parent (which stays open and
//                            unchanged until the matching pop), children being the
//                            entries it will try to enter, in walk order;
//   readChild(child, parent, i)  instead of child.readChild(parent, i);
//   pop()                    when the walk is done with parent (what is left is dropped).

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/folder_reader.h"

namespace tidyrex::platform {

class FolderReadAhead {
public:
    // At most maxPrepared listings (and their descriptors) wait for the walk. Without
    // a second core (threaded false) nothing is read ahead: readChild reads in place.
    explicit FolderReadAhead(std::size_t maxPrepared = 64, bool threaded = MoreThanOneCore());
    ~FolderReadAhead();  // stops the worker, closes what it prepared
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    void push(const FolderReader& parent, const std::vector<std::size_t>& children);
    void pop();
    // Same result as child.readChild(parent, index). A child not announced by push (or
    // asked for out of order) is read in place.
    bool readChild(FolderReader& child, const FolderReader& parent, std::size_t index);
    // Ends the reading ahead now; later calls read in place.
    void stop();

    // For tests: waits until the worker has nothing more it may do.
    void waitIdle();
    // Listings ready and not taken yet.
    std::size_t prepared() const;

    static bool MoreThanOneCore();

private:
    struct Item {
        std::size_t index;
        std::unique_ptr<FolderReader> ready;  // set once the worker has read it
    };
    struct Level {
        const FolderReader* parent;
        std::vector<Item> items;
        std::size_t taken = 0;    // items before this were asked for (or passed) by the walk
        std::size_t started = 0;  // items before this were given to the worker
    };
    void run();
    // The nearest item in walk order not yet started; false when none.
    bool nextItem(std::size_t& level, std::size_t& item);
    bool wakeWorker();
    std::unique_ptr<FolderReader> spare();
    void recycle(std::unique_ptr<FolderReader> r);
    void drop(Level& level, std::size_t from, std::size_t to);

    const std::size_t max_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  // the worker waits here
    std::condition_variable done_;  // the walk waits here for the item being read
    std::vector<std::unique_ptr<Level>> levels_;
    std::vector<std::unique_ptr<FolderReader>> spares_;
    std::size_t ready_ = 0;
    const Level* busyLevel_ = nullptr;  // the level of the item being read, if any
    std::size_t busyItem_ = 0;
    bool workerWaiting_ = false;
    bool walkWaiting_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace tidyrex::platform
