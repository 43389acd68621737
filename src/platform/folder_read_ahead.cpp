// The worker reads with FolderReader::readChild itself, relative to a parent that stays
// open while anything below it is wanted, so a prepared listing is exactly what the walk
// would have read (no link followed, the same failures). Nothing the worker is reading
// from or into is freed: whoever drops a tree holding that read waits for it (a folder
// listing, a few microseconds), spinning for a moment before it sleeps, as does the idle
// worker: most waits are far shorter than a sleep and a wake-up take.

#include "platform/folder_read_ahead.h"

#include <chrono>

namespace tidyrex::platform {

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// How long the idle worker watches for work before it sleeps.
constexpr auto kIdleSpin = std::chrono::microseconds(50);
// How long the walk waits for a listing being read before it reads the folder itself:
// a few listings' time.
constexpr auto kBusyWait = std::chrono::microseconds(60);

}  // namespace

bool FolderReadAhead::MoreThanOneCore() { return std::thread::hardware_concurrency() > 1; }

FolderReadAhead::FolderReadAhead(std::size_t maxPrepared, bool threaded) : max_(maxPrepared ? maxPrepared : 1) {
    if (threaded) worker_ = std::thread([this] { run(); });
    else stop_ = true;
}

FolderReadAhead::~FolderReadAhead() {
    stop();
    std::unique_lock lock(mutex_);
    discardProvisional(lock);
    while (!levels_.empty()) {
        dropLevel(levels_.back(), lock);
        levels_.pop_back();
    }
}

void FolderReadAhead::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed();
    }
    if (worker_.joinable()) worker_.join();
}

void FolderReadAhead::changed() {
    changes_.fetch_add(1, std::memory_order_release);
    // A worker that ran into the cap sleeps until a listing is taken.
    if (workerSleeping_ && (!waitingForRoom_ || ready_ < max_ || stop_)) work_.notify_one();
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

bool FolderReadAhead::spinWhileBusy(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + kBusyWait;
    bool busy = true;
    for (unsigned n = 1; (busy = busyFlag_.load(std::memory_order_acquire)); ++n) {
        cpuRelax();
        if (n % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    lock.lock();
    return busy_ != nullptr;
}

void FolderReadAhead::waitNotBusy(std::unique_lock<std::mutex>& lock) {
    // The worker off its core (others' programs want it too): sleep, not spin.
    if (busy_ && spinWhileBusy(lock)) {
        walkWaiting_ = true;
        done_.wait(lock, [&] { return busy_ == nullptr; });
        walkWaiting_ = false;
    }
}

void FolderReadAhead::waitBriefly(std::unique_lock<std::mutex>& lock) { spinWhileBusy(lock); }

void FolderReadAhead::dropItem(Item& item) {
    item.dead = true;
    if (item.ready) {
        recycle(std::move(item.ready));
        --ready_;
    }
    if (item.below) {
        for (Item& sub : item.below->items) dropItem(sub);
        item.below.reset();
    }
}

bool FolderReadAhead::holdsBusy(const Level& level, std::size_t from) const {
    if (!busy_) return false;
    for (std::size_t k = from; k < level.items.size(); ++k) {
        const Item& item = level.items[k];
        if (&item == busy_ || (item.below && holdsBusy(*item.below, 0))) return true;
    }
    return false;
}

void FolderReadAhead::dropLevel(std::unique_ptr<Level>& level, std::unique_lock<std::mutex>& lock) {
    if (!level) return;
    // From the first item: one the walk read itself may still be read by the worker.
    if (holdsBusy(*level, 0)) waitNotBusy(lock);
    for (std::size_t k = level->taken; k < level->items.size(); ++k) dropItem(level->items[k]);
    level.reset();
}

void FolderReadAhead::discardProvisional(std::unique_lock<std::mutex>& lock) {
    if (provisional_) dropLevel(provisional_, lock);
}

void FolderReadAhead::forget(const FolderReader& folder) {
    std::unique_lock lock(mutex_);
    if (provisional_ && provisional_->parent == &folder) discardProvisional(lock);
}

void FolderReadAhead::push(const FolderReader& parent, const std::vector<std::size_t>& children) {
    std::unique_lock lock(mutex_);
    std::unique_ptr<Level> level;
    if (provisional_ && provisional_->parent == &parent) {
        // Read ahead below parent already: keep what the walk will enter, drop the rest.
        level = std::move(provisional_);
        std::size_t c = 0;
        bool wait = false;
        for (Item& item : level->items) {
            if (c < children.size() && children[c] == item.index) ++c;
            else if (!item.dead) {
                item.dead = true;
                wait = wait || (item.below && holdsBusy(*item.below, 0));  // the worker reads below it
            }
        }
        if (c < children.size()) {
            // Not a subset of the folders listed: start over from the walk's list.
            provisional_ = std::move(level);
            discardProvisional(lock);
        } else {
            if (wait) waitNotBusy(lock);
            for (Item& item : level->items)
                if (item.dead && (item.ready || item.below)) dropItem(item);
        }
    } else {
        discardProvisional(lock);
    }
    if (!level) {
        level = std::make_unique<Level>();
        level->parent = &parent;
        level->items.reserve(children.size());
        for (std::size_t i : children) level->items.push_back({i, nullptr, nullptr});
    }
    levels_.push_back(std::move(level));
    changed();
}

void FolderReadAhead::pop() {
    std::unique_lock lock(mutex_);
    discardProvisional(lock);
    if (levels_.empty()) return;
    dropLevel(levels_.back(), lock);
    levels_.pop_back();
    changed();  // a slot may have come free
}

bool FolderReadAhead::readChild(std::unique_ptr<FolderReader>& child, const FolderReader& parent, std::size_t index) {
    {
        std::unique_lock lock(mutex_);
        discardProvisional(lock);
        Level* level = levels_.empty() ? nullptr : levels_.back().get();
        if (level && level->parent == &parent) {
            std::size_t k = level->taken;
            while (k < level->items.size() && (level->items[k].dead || level->items[k].index != index)) ++k;
            if (k < level->items.size()) {
                // Announced but passed over: dropped (after the worker's read, if it is below one).
                bool wait = false;
                for (std::size_t j = level->taken; j < k; ++j)
                    wait = wait || (level->items[j].below && holdsBusy(*level->items[j].below, 0));
                if (wait) waitNotBusy(lock);
                for (std::size_t j = level->taken; j < k; ++j) dropItem(level->items[j]);
                level->taken = k;
                Item& item = level->items[k];
                // Being read: ready in a moment, unless the worker is held up (off its
                // core); then the walk reads it too, and the worker's listing is dropped.
                if (busy_ == &item) waitBriefly(lock);
                level->taken = k + 1;
                if (item.ready) {
                    child.swap(item.ready);
                    --ready_;
                    ++taken_;
                    provisional_ = std::move(item.below);
                    // The reader given back still holds its folder: the worker closes it
                    // when it reads into it next (the walk does no system call for it).
                    if (spares_.size() <= max_) spares_.push_back(std::move(item.ready));
                    else recycle(std::move(item.ready));
                    changed();
                    return child->lastFailure() == ReadFailure::None;
                }
                item.started = item.dead = true;  // read in place
            }
        }
    }
    return child->readChild(parent, index);
}

FolderReadAhead::Item* FolderReadAhead::find(Level& level, const FolderReader*& parent) {
    for (std::size_t k = level.taken; k < level.items.size(); ++k) {
        Item& item = level.items[k];
        if (item.dead) continue;
        if (!item.started) {
            parent = level.parent;
            return &item;
        }
        if (item.below)
            if (Item* found = find(*item.below, parent)) return found;
    }
    return nullptr;
}

FolderReadAhead::Item* FolderReadAhead::next(const FolderReader*& parent) {
    // The folders below the one just entered come first, then the deepest level's.
    if (provisional_)
        if (Item* found = find(*provisional_, parent)) return found;
    for (std::size_t l = levels_.size(); l-- > 0;)
        if (Item* found = find(*levels_[l], parent)) return found;
    return nullptr;
}

void FolderReadAhead::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        const FolderReader* parent = nullptr;
        if (ready_ >= max_) {
            // Full: no spinning, it will be a while.
            workerSleeping_ = waitingForRoom_ = true;
            work_.wait(lock, [&] { return stop_ || ready_ < max_; });
            workerSleeping_ = waitingForRoom_ = false;
            continue;
        }
        Item* item = next(parent);
        if (!item) {
            const std::uint64_t seen = changes_.load(std::memory_order_acquire);
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + kIdleSpin;
            for (unsigned n = 1; changes_.load(std::memory_order_acquire) == seen; ++n) {
                cpuRelax();
                if (n % 256 == 0 && std::chrono::steady_clock::now() > until) break;
            }
            lock.lock();
            if (!stop_ && changes_.load(std::memory_order_acquire) == seen) {
                workerSleeping_ = true;
                work_.wait(lock, [&] { return stop_ || changes_.load(std::memory_order_acquire) != seen; });
                workerSleeping_ = false;
            }
            continue;
        }
        item->started = true;
        busy_ = item;
        busyFlag_.store(true, std::memory_order_relaxed);
        const std::size_t index = item->index;
        std::unique_ptr<FolderReader> reader = spare();
        lock.unlock();
        reader->readChild(*parent, index);
        // Its sub-folders, to go on with before the walk gets there.
        std::unique_ptr<Level> below;
        if (reader->lastFailure() == ReadFailure::None) {
            for (std::size_t i = 0; i < reader->count(); ++i) {
                if (reader->kind(i) != EntryKind::Folder) continue;
                if (!below) {
                    below = std::make_unique<Level>();
                    below->parent = reader.get();
                }
                below->items.push_back({i, nullptr, nullptr});
            }
        }
        lock.lock();
        busy_ = nullptr;
        busyFlag_.store(false, std::memory_order_release);
        if (walkWaiting_) done_.notify_one();
        if (item->dead) {
            recycle(std::move(reader));
        } else {
            item->ready = std::move(reader);
            item->below = std::move(below);
            ++ready_;
        }
    }
}

void FolderReadAhead::waitIdle() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const FolderReader* parent = nullptr;
        if (stop_ || (!busy_ && (ready_ >= max_ || !next(parent)))) return;
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
}

std::size_t FolderReadAhead::prepared() const {
    std::lock_guard lock(mutex_);
    return ready_;
}

std::uint64_t FolderReadAhead::taken() const {
    std::lock_guard lock(mutex_);
    return taken_;
}

}  // namespace tidyrex::platform
