// The worker reads with FolderReader::readChild itself, relative to the parent the walk
// holds open, so a prepared listing is exactly what the walk would have read (a link
// is never followed, the same failures). The parent stays open while its level is on
// the stack: pop waits for a read of that level in progress.

#include "platform/folder_read_ahead.h"

namespace tidyrex::platform {

bool FolderReadAhead::MoreThanOneCore() { return std::thread::hardware_concurrency() > 1; }

FolderReadAhead::FolderReadAhead(std::size_t maxPrepared, bool threaded) : max_(maxPrepared ? maxPrepared : 1) {
    if (threaded) worker_ = std::thread([this] { run(); });
    else stop_ = true;
}

FolderReadAhead::~FolderReadAhead() {
    stop();
    std::lock_guard lock(mutex_);
    for (auto& level : levels_) drop(*level, level->taken, level->items.size());
    levels_.clear();
}

void FolderReadAhead::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool FolderReadAhead::wakeWorker() {
    // Cleared here, under the lock, so that waitIdle does not take a worker about to
    // wake for idle.
    if (!workerWaiting_) return false;
    workerWaiting_ = false;
    return true;
}

std::unique_ptr<FolderReader> FolderReadAhead::spare() {
    if (spares_.empty()) return std::make_unique<FolderReader>();
    auto r = std::move(spares_.back());
    spares_.pop_back();
    return r;
}

void FolderReadAhead::recycle(std::unique_ptr<FolderReader> r) {
    r->close();
    // Kept for their buffers, as many as may be prepared at once.
    if (spares_.size() <= max_) spares_.push_back(std::move(r));
}

void FolderReadAhead::drop(Level& level, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
        if (!level.items[k].ready) continue;
        recycle(std::move(level.items[k].ready));
        --ready_;
    }
}

void FolderReadAhead::push(const FolderReader& parent, const std::vector<std::size_t>& children) {
    auto level = std::make_unique<Level>();
    level->parent = &parent;
    level->items.reserve(children.size());
    for (std::size_t i : children) level->items.push_back({i, nullptr});
    bool wake;
    {
        std::lock_guard lock(mutex_);
        levels_.push_back(std::move(level));
        wake = !children.empty() && wakeWorker();
    }
    if (wake) work_.notify_one();
}

void FolderReadAhead::pop() {
    bool wake;
    {
        std::unique_lock lock(mutex_);
        if (levels_.empty()) return;
        Level* level = levels_.back().get();
        // The worker may be reading below this parent: the parent must outlive that read.
        while (busyLevel_ == level) {
            walkWaiting_ = true;
            done_.wait(lock);
        }
        walkWaiting_ = false;
        drop(*level, level->taken, level->items.size());
        levels_.pop_back();
        wake = wakeWorker();
    }
    if (wake) work_.notify_one();  // a slot may have come free
}

bool FolderReadAhead::readChild(FolderReader& child, const FolderReader& parent, std::size_t index) {
    std::unique_ptr<FolderReader> ready;
    bool wake = false;
    {
        std::unique_lock lock(mutex_);
        Level* level = levels_.empty() ? nullptr : levels_.back().get();
        if (level && level->parent == &parent) {
            std::size_t k = level->taken;
            while (k < level->items.size() && level->items[k].index != index) ++k;
            if (k < level->items.size()) {
                drop(*level, level->taken, k);  // announced but passed over
                level->taken = k + 1;
                while (busyLevel_ == level && busyItem_ == k) {
                    walkWaiting_ = true;
                    done_.wait(lock);
                }
                walkWaiting_ = false;
                if (level->items[k].ready) {
                    ready = std::move(level->items[k].ready);
                    --ready_;
                    wake = wakeWorker();
                }
            }
        }
    }
    if (wake) work_.notify_one();
    if (!ready) return child.readChild(parent, index);
    child.swap(*ready);
    {
        std::lock_guard lock(mutex_);
        recycle(std::move(ready));
    }
    return child.lastFailure() == ReadFailure::None;
}

bool FolderReadAhead::nextItem(std::size_t& levelIndex, std::size_t& item) {
    // The deepest level first: its folders come next in a depth-first walk.
    for (std::size_t l = levels_.size(); l-- > 0;) {
        Level& level = *levels_[l];
        if (level.started < level.taken) level.started = level.taken;
        if (level.started < level.items.size()) {
            levelIndex = l;
            item = level.started;
            return true;
        }
    }
    return false;
}

void FolderReadAhead::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_) return;
        std::size_t l = 0, k = 0;
        if (ready_ >= max_ || !nextItem(l, k)) {
            workerWaiting_ = true;
            work_.wait(lock);
            workerWaiting_ = false;
            continue;
        }
        Level* level = levels_[l].get();
        level->started = k + 1;
        busyLevel_ = level;
        busyItem_ = k;
        const FolderReader& parent = *level->parent;
        const std::size_t index = level->items[k].index;
        std::unique_ptr<FolderReader> reader = spare();
        lock.unlock();
        reader->readChild(parent, index);
        lock.lock();
        busyLevel_ = nullptr;
        // Still wanted unless the walk has passed it meanwhile (it waits for a read in progress).
        if (level->taken <= k) {
            level->items[k].ready = std::move(reader);
            ++ready_;
        } else {
            recycle(std::move(reader));
        }
        if (walkWaiting_) done_.notify_all();
    }
}

void FolderReadAhead::waitIdle() {
    std::unique_lock lock(mutex_);
    while (!stop_ && (busyLevel_ || !workerWaiting_)) {
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
}

std::size_t FolderReadAhead::prepared() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

}  // namespace tidyrex::platform
