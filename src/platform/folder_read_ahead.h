#pragma once
// Listing read-ahead for a depth-first walk over FolderReaders. While the walk works
// through a folder's entries, a second thread opens and lists the folders the walk will
// enter next, nearest in walk order first, each relative to its parent's open
// descriptor exactly as FolderReader::readChild does (links never followed). Below a
// folder it has listed and the walk has not entered yet, it goes on with that folder's
// sub-folders; when the walk enters it and says which of them it will enter, the others
// are dropped. The walk keeps every decision and its order; it only takes a listing
// that is ready (or waits for the one being read) instead of reading the folder itself.
//
// Use from the walk's thread only:
//   push(parent, children)    when the walk starts on parent, children being the entries
//                             it will try to enter, in walk order; parent stays open and
//                             unchanged until the matching pop;
//   readChild(child, parent, i)  instead of child->readChild(parent, i); child may be
//                             replaced by another reader holding the listing;
//   forget(folder)            before closing a folder taken with readChild that the walk
//                             will not walk after all;
//   pop()                     when the walk is done with parent.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/folder_reader.h"

namespace tidyrex::platform {

class FolderReadAhead {
public:
    // At most maxPrepared listings (and their descriptors) wait for the walk. Without a
    // second core (threaded false) nothing is read ahead: readChild reads in place.
    // The readers the walk gives back are kept for reuse, up to as many again, and may
    // hold their folder open until the worker reuses them.
    explicit FolderReadAhead(std::size_t maxPrepared = 64, bool threaded = MoreThanOneCore());
    ~FolderReadAhead();  // stops the worker, closes what it prepared
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    void push(const FolderReader& parent, const std::vector<std::size_t>& children);
    void pop();
    // Same result as child->readChild(parent, index). A child not announced by push (or
    // asked for out of order) is read in place.
    bool readChild(std::unique_ptr<FolderReader>& child, const FolderReader& parent, std::size_t index);
    void forget(const FolderReader& folder);
    // Ends the reading ahead now; later calls read in place.
    void stop();

    // For tests: waits until the worker has nothing more it may do.
    void waitIdle();
    // Listings ready and not taken yet.
    std::size_t prepared() const;
    // Listings read ahead and taken by the walk, in all.
    std::uint64_t taken() const;

    static bool MoreThanOneCore();

private:
    struct Level;
    struct Item {
        std::size_t index;                    // in the parent's entries
        std::unique_ptr<FolderReader> ready;  // the listing, once read
        std::unique_ptr<Level> below;         // its sub-folders, before the walk enters it
        bool started = false;                 // given to the worker (or read by the walk)
        bool dead = false;                    // passed over, or not to be entered
    };
    struct Level {
        const FolderReader* parent;
        std::vector<Item> items;
        std::size_t taken = 0;  // items before this are done with
    };

    void run();
    Item* find(Level& level, const FolderReader*& parent);
    Item* next(const FolderReader*& parent);
    bool holdsBusy(const Level& level, std::size_t from) const;
    bool spinWhileBusy(std::unique_lock<std::mutex>& lock);
    void waitNotBusy(std::unique_lock<std::mutex>& lock);
    void waitBriefly(std::unique_lock<std::mutex>& lock);
    void dropItem(Item& item);
    void dropLevel(std::unique_ptr<Level>& level, std::unique_lock<std::mutex>& lock);
    void discardProvisional(std::unique_lock<std::mutex>& lock);
    void changed();
    std::unique_ptr<FolderReader> spare();
    void recycle(std::unique_ptr<FolderReader> r);

    const std::size_t max_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  // the worker sleeps here when long idle
    std::condition_variable done_;  // the walk sleeps here when a read takes long
    std::vector<std::unique_ptr<Level>> levels_;
    // The sub-folders of the folder last taken, until the walk pushes that folder.
    std::unique_ptr<Level> provisional_;
    std::vector<std::unique_ptr<FolderReader>> spares_;
    std::size_t ready_ = 0;
    std::uint64_t taken_ = 0;
    Item* busy_ = nullptr;  // the item being read by the worker
    std::atomic<bool> busyFlag_{false};
    std::atomic<std::uint64_t> changes_{0};
    bool workerSleeping_ = false;
    bool waitingForRoom_ = false;  // asleep because maxPrepared listings wait
    bool walkWaiting_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace tidyrex::platform
