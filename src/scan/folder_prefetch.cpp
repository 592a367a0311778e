#include "scan/folder_prefetch.h"

#include "platform/file_system.h"
#include "scan/scan.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace kalvendo {

namespace {

// Folders whose entries are held beyond the first once this many entries are held.
constexpr std::size_t maxEntriesHeld = 1 << 16;
constexpr std::size_t maxTakenAtOnce = 16;

} // namespace

namespace {

const std::string& announced(const std::string& folder, const FolderHook* beforeListing) {
    if (beforeListing != nullptr && *beforeListing)
        (*beforeListing)(folder);
    return folder;
}

// The patterns of a scan's searches, in their order; the compressed files' last.
const std::initializer_list<std::string_view> aiffPatterns{"*.aif", "*.aiff", "*.aifc"};
const std::initializer_list<std::string_view> wavPatterns{"*.wav", "*.wave"};
const std::initializer_list<std::string_view> flacPatterns{"*.flac"};
const std::initializer_list<std::string_view> oggPatterns{"*.ogg", "*.oga", "*.opus"};
const std::initializer_list<std::string_view> mp3Patterns{"*.mp3"};

} // namespace

bool isScannedSoundFile(std::string_view name, bool compressed) {
    const std::initializer_list<std::string_view> searches[] = {
        aiffPatterns, wavPatterns, flacPatterns, oggPatterns, mp3Patterns};
    for (std::size_t i = 0; i < (compressed ? std::size(searches) : 2); ++i)
        for (const std::string_view pattern : searches[i])
            if (matchesPattern(name, pattern))
                return true;
    return false;
}

FolderRead::FolderRead(const std::string& folder, bool compressed, const FolderHook* beforeListing)
    : folder(folder), listing(announced(folder, beforeListing), "*.*") {
    searches.emplace_back(listing, aiffPatterns);
    searches.emplace_back(listing, wavPatterns);
    if (compressed) {
        searches.emplace_back(listing, flacPatterns);
        searches.emplace_back(listing, oggPatterns);
        searches.emplace_back(listing, mp3Patterns);
    }
    for (const DirectorySearch& search : searches)
        soundFileCount_ += search.entries().size();
}

const DirectoryEntry& FolderRead::soundFile(std::size_t i) const {
    for (const DirectorySearch& search : searches) {
        if (i < search.entries().size())
            return search.entries()[i];
        i -= search.entries().size();
    }
    throw std::out_of_range("no such sound file in the folder");
}

bool FolderRead::firstOfItsSearch(std::size_t i) const {
    for (const DirectorySearch& search : searches) {
        if (i < search.entries().size())
            return i == 0;
        i -= search.entries().size();
    }
    return false;
}

FileHead FolderRead::readHead(std::size_t i) const {
    const DirectoryEntry& entry = soundFile(i);
    const HeadFile file = listing.openEntry(entry);
    return {readSoundFileInfo(entry.name, file),
            file.lastWrite() ? dateTextOf(*file.lastWrite()) : std::string()};
}

void FolderRead::closeFolder() {
    listing.closeFolder();
    for (DirectorySearch& search : searches)
        search.closeFolder();
}

std::vector<std::string> subfoldersOf(const DirectorySearch& listing, const std::string& folder) {
    std::vector<std::string> subfolders;
    for (const DirectoryEntry& entry : listing.entries())
        if (entry.attributes == attributeDirectory && entry.name != "." && entry.name != "..")
            subfolders.push_back(joinPath(folder, entry.name));
    return subfolders;
}

struct FolderPrefetch::Slot {
    enum class State { Waiting, Listing, Reading, Done };
    Slot(std::string folder, std::uint64_t generation)
        : folder(std::move(folder)), generation(generation) {}

    const std::string folder;
    const std::uint64_t generation;
    State state = State::Waiting;
    std::unique_ptr<FolderRead> read;
    std::vector<std::shared_ptr<Slot>> subfolders; // made by the lister, appended in order
    std::size_t nextHead = 0;                      // the first head that no task has claimed
    // Heads not read yet: whoever reads the last closes the folder, outside the lock.
    std::atomic<std::size_t> headsLeft = 0;
};

FolderPrefetch::FolderPrefetch(int threads, bool descend, bool compressed,
                               const FolderHook* beforeListing)
    : descend_(descend), compressed_(compressed), beforeListing_(beforeListing),
      windowFolders_(std::max<std::size_t>(1024, 128 * static_cast<std::size_t>(threads))),
      chunkFiles_(32) {
    for (int i = 0; i < threads; ++i) {
        // Fewer workers only mean less reading ahead: the taking thread helps.
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

FolderPrefetch::~FolderPrefetch() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void FolderPrefetch::restart(const std::deque<std::string>& queue) {
    taken_.clear();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        slots_.clear();
        if (!failed_)
            for (const std::string& folder : queue)
                slots_.push_back(std::make_shared<Slot>(folder, generation_));
        expanded_ = 0;
        claimFrom_ = 0;
        entriesHeld_ = 0;
    }
    workReady_.notify_all();
}

std::unique_ptr<FolderRead> FolderPrefetch::take(const std::string& folder) {
    if (taken_.empty())
        takeReadyFolders();
    if (taken_.empty() || taken_.front()->folder != folder)
        return nullptr;
    std::unique_ptr<FolderRead> read = std::move(taken_.front());
    taken_.pop_front();
    return read;
}

void FolderPrefetch::takeReadyFolders() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (slots_.empty())
        return;
    const std::shared_ptr<Slot> front = slots_.front();
    while (front->state != Slot::State::Done && !failed_) {
        // While another thread lists the front folder, this one reads ahead too rather
        // than sleep: waking for every folder costs more than a folder's work, and
        // much more on a busy machine.
        if (Task task = claimTaskOf(front); task || (task = claimTask(windowFolders_))) {
            runTask(task, lock);
        } else {
            releaseAndWake(lock);
            lock.lock();
            if (front->state != Slot::State::Done && !failed_)
                frontReady_.wait(lock);
        }
    }
    if (failed_) {
        slots_.clear();
        releaseAndWake(lock);
        return;
    }
    // The folders that are ready at the front are taken at once (a few, to bound
    // what is held), and the window moves on by as many.
    while (!slots_.empty() && slots_.front()->state == Slot::State::Done &&
           taken_.size() < maxTakenAtOnce) {
        Slot& slot = *slots_.front();
        entriesHeld_ -= slot.read->listing.entries().size();
        taken_.push_back(std::move(slot.read));
        slots_.pop_front();
        --expanded_;
        if (claimFrom_ > 0)
            --claimFrom_;
        ++wakesDue_;
    }
    releaseAndWake(lock);
}

void FolderPrefetch::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_ && !failed_) {
        if (const Task task = claimTask(windowFolders_)) {
            runTask(task, lock);
        } else if (wakesDue_ > 0 || frontDue_) {
            releaseAndWake(lock);
            lock.lock();
        } else {
            ++idleWorkers_;
            workReady_.wait(lock);
            --idleWorkers_;
        }
    }
}

void FolderPrefetch::releaseAndWake(std::unique_lock<std::mutex>& lock) {
    // Threads are woken after the lock is given up, so that they need not wait for it.
    std::size_t wakes = std::min(wakesDue_, idleWorkers_);
    const bool front = frontDue_;
    wakesDue_ = 0;
    frontDue_ = false;
    lock.unlock();
    for (; wakes > 0; --wakes)
        workReady_.notify_one();
    if (front)
        frontReady_.notify_one();
}

bool FolderPrefetch::canReadAhead(std::size_t index) const {
    return index == 0 || entriesHeld_ < maxEntriesHeld;
}

bool FolderPrefetch::allClaimed(const Slot& slot) {
    return slot.state == Slot::State::Done ||
           (slot.state == Slot::State::Reading && slot.nextHead == slot.read->heads.size());
}

FolderPrefetch::Task FolderPrefetch::claimTask(std::size_t slotLimit) {
    while (claimFrom_ < slots_.size() && allClaimed(*slots_[claimFrom_]))
        ++claimFrom_;
    // Folders are claimed for listing in order, so the waiting ones are the last.
    const std::size_t end = std::min(slots_.size(), slotLimit);
    for (std::size_t i = claimFrom_; i < end; ++i) {
        const std::shared_ptr<Slot>& slot = slots_[i];
        if (slot->state == Slot::State::Waiting && !canReadAhead(i))
            return {};
        if (Task task = claimTaskOf(slot))
            return task;
    }
    return {};
}

FolderPrefetch::Task FolderPrefetch::claimTaskOf(const std::shared_ptr<Slot>& slot) {
    Task task;
    if (slot->state == Slot::State::Waiting) {
        slot->state = Slot::State::Listing;
        task.slot = slot;
        task.listing = true;
    } else if (slot->state == Slot::State::Reading && slot->nextHead < slot->read->heads.size()) {
        task.slot = slot;
        task.first = slot->nextHead;
        task.count = std::min(chunkFiles_, slot->read->heads.size() - slot->nextHead);
        slot->nextHead += task.count;
    }
    return task;
}

void FolderPrefetch::runTask(Task task, std::unique_lock<std::mutex>& lock) {
    try {
        runTaskSteps(std::move(task), lock);
    } catch (const std::exception&) {
        // Out of memory: every thread learns of it, the waiting ones too.
        if (!lock.owns_lock())
            lock.lock();
        failed_ = true;
        lock.unlock();
        workReady_.notify_all();
        frontReady_.notify_all();
        lock.lock();
    }
}

void FolderPrefetch::runTaskSteps(Task task, std::unique_lock<std::mutex>& lock) {
    while (task) {
        Slot& slot = *task.slot;
        releaseAndWake(lock);
        if (task.listing) {
            auto read = std::make_unique<FolderRead>(slot.folder, compressed_, beforeListing_);
            read->heads.resize(read->soundFileCount());
            // The lister reads the first heads before it hands the listing over, so
            // that a small folder costs one turn of the lock.
            const std::size_t first = std::min(chunkFiles_, read->heads.size());
            for (std::size_t i = 0; i < first; ++i)
                read->heads[i] = read->readHead(i);
            // Held folders stay open only while their heads are read: a wide window
            // of them must not use up the process's file handles.
            if (first == read->heads.size())
                read->closeFolder();
            slot.headsLeft = read->heads.size() - first;
            if (descend_)
                for (std::string& subfolder : subfoldersOf(read->listing, slot.folder))
                    slot.subfolders.push_back(
                        std::make_shared<Slot>(std::move(subfolder), slot.generation));
            lock.lock();
            if (slot.generation != generation_)
                return;
            finishListing(slot, std::move(read), first);
            // The lister goes on with the folder's next heads.
            task = claimTaskOf(task.slot);
            continue;
        }
        // The heads of one task are distinct elements, and the read stays with the
        // slot until its last head is in.
        FolderRead& read = *slot.read;
        for (std::size_t i = task.first; i < task.first + task.count; ++i)
            read.heads[i] = read.readHead(i);
        const bool last = slot.headsLeft.fetch_sub(task.count) == task.count;
        if (last)
            read.closeFolder();
        lock.lock();
        if (slot.generation != generation_)
            return;
        if (last) {
            slot.state = Slot::State::Done;
            frontDue_ = frontDue_ || slots_.front().get() == &slot;
        }
        return;
    }
}

void FolderPrefetch::finishListing(Slot& slot, std::unique_ptr<FolderRead> read,
                                   std::size_t headsRead) {
    entriesHeld_ += read->listing.entries().size();
    slot.state = headsRead == read->heads.size() ? Slot::State::Done : Slot::State::Reading;
    slot.nextHead = headsRead;
    slot.read = std::move(read);
    const std::size_t slotsBefore = slots_.size();
    appendSubfoldersInOrder();
    // The lister itself goes on with the next heads; the others may help with the rest.
    const std::size_t chunks =
        (slot.read->heads.size() - headsRead + chunkFiles_ - 1) / chunkFiles_;
    wakesDue_ += (chunks > 0 ? chunks - 1 : 0) + (slots_.size() - slotsBefore);
    frontDue_ = frontDue_ || slots_.front().get() == &slot;
}

void FolderPrefetch::appendSubfoldersInOrder() {
    while (expanded_ < slots_.size() && slots_[expanded_]->state != Slot::State::Waiting &&
           slots_[expanded_]->state != Slot::State::Listing) {
        Slot& slot = *slots_[expanded_];
        for (std::shared_ptr<Slot>& subfolder : slot.subfolders)
            slots_.push_back(std::move(subfolder));
        slot.subfolders.clear();
        ++expanded_;
    }
}

} // namespace kalvendo
