#include "scan/scan_job.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>

namespace kalvendo {

namespace {

// The walk waits while this many files wait to be taken (a folder with more is
// handed over whole), so that a slow taker does not make the found files pile up.
constexpr std::size_t maxFilesWaiting = 1 << 15;
// A taker that waits is woken once this many folders and files wait, or when the
// walk ends: waking it for every folder costs more than adding the folder's files.
constexpr std::size_t wakeAtWaiting = 1 << 10;

} // namespace

std::vector<FilesOfFolder> filesByFolder(const std::vector<std::string>& paths) {
    std::vector<FilesOfFolder> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (const std::string& path : paths) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash + 1 == path.size())
            continue;
        // A file of the root folder lies in "", as a scan of the root names it.
        std::string folder = path.substr(0, slash);
        const auto [at, isNew] = groupOf.try_emplace(folder, groups.size());
        if (isNew)
            groups.push_back({std::move(folder), {}});
        groups[at->second].names.push_back(path.substr(slash + 1));
    }
    for (FilesOfFolder& group : groups) {
        std::sort(group.names.begin(), group.names.end());
        group.names.erase(std::unique(group.names.begin(), group.names.end()), group.names.end());
    }
    return groups;
}

ScanJob::ScanJob(std::vector<std::string> roots, bool descend, bool compressed, int threads,
                 FolderHook beforeListing, std::vector<FilesOfFolder> files)
    : roots_(std::move(roots)), files_(std::move(files)), descend_(descend),
      compressed_(compressed), threads_(std::max(threads, 1)),
      beforeListing_(std::move(beforeListing)) {
    try {
        walker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        inline_ = true;
        stopped_.store(true);
    }
}

ScanJob::~ScanJob() {
    cancel();
    if (walker_.joinable())
        walker_.join();
}

void ScanJob::cancel() {
    cancel_.store(true);
    const std::lock_guard lock(mutex_);
    room_.notify_all();
}

std::deque<FoundFolder> ScanJob::take(std::chrono::milliseconds wait) {
    if (inline_)
        walkInline();
    std::unique_lock lock(mutex_);
    if (wait.count() > 0) {
        // Until the time is up, the taker waits for a batch rather than the first folder.
        takerWaits_ = true;
        found_.wait_for(lock, wait, [this] { return batchWaits() || !walking_; });
        takerWaits_ = false;
    }
    std::deque<FoundFolder> taken;
    taken.swap(waiting_);
    filesWaiting_ = 0;
    room_.notify_all();
    return taken;
}

bool ScanJob::ended() {
    const std::lock_guard lock(mutex_);
    return !walking_ && waiting_.empty();
}

void ScanJob::stopWhenTold() const {
    if (cancel_.load(std::memory_order_relaxed))
        throw Cancelled{};
}

void ScanJob::run() {
    try {
        while (walkStep()) {
        }
    } catch (const Cancelled&) {
    } catch (const std::exception&) {
        outOfMemory_.store(true);
    }
    prefetch_.reset();
    endWalk();
    stopped_.store(true);
}

void ScanJob::walkInline() {
    {
        const std::lock_guard lock(mutex_);
        if (!walking_)
            return;
    }
    try {
        if (walkStep())
            return;
    } catch (const Cancelled&) {
    } catch (const std::exception&) {
        outOfMemory_.store(true);
    }
    prefetch_.reset();
    endWalk();
}

void ScanJob::endWalk() {
    const std::lock_guard lock(mutex_);
    walking_ = false;
    found_.notify_all();
}

// Walks one folder, the next of the current tree or the first of the next one.
// False when none is left.
bool ScanJob::walkStep() {
    while (queue_.empty()) {
        prefetch_.reset();
        if (nextRoot_ == roots_.size()) {
            if (nextFiles_ == files_.size())
                return false;
            // The folder of chosen files is read on its own, and not below it.
            const FilesOfFolder& files = files_[nextFiles_++];
            stopWhenTold();
            hand(FolderRead(files.folder, compressed_, &beforeListing_), false, &files.names);
            return true;
        }
        queue_.push_back(roots_[nextRoot_++]);
        if (threads_ > 1) {
            prefetch_.emplace(threads_, descend_, compressed_, &beforeListing_);
            prefetch_->restart(queue_);
        }
    }
    stopWhenTold();
    const std::string folder = std::move(queue_.front());
    queue_.pop_front();
    if (prefetch_)
        takeFolder(folder);
    else
        hand(FolderRead(folder, compressed_, &beforeListing_), false);
    return true;
}

void ScanJob::takeFolder(const std::string& folder) {
    const std::unique_ptr<FolderRead> ahead = prefetch_->take(folder);
    if (ahead && !ahead->listing.empty() && ahead->listing.stamp() &&
        ahead->listing.stamp() == folderStamp(folder)) {
        hand(*ahead, true);
        return;
    }
    // The folder has changed since it was read ahead, or could not be read then:
    // it is read now, and what was read ahead beyond it holds only while its
    // subfolders are the same.
    const FolderRead now(folder, compressed_, &beforeListing_);
    const bool sameQueue = ahead && (!descend_ || subfoldersOf(ahead->listing, folder) ==
                                                      subfoldersOf(now.listing, folder));
    hand(now, false);
    if (!sameQueue)
        prefetch_->restart(queue_);
}

void ScanJob::hand(const FolderRead& read, bool headsRead,
                   const std::vector<std::string>* onlyNames) {
    FoundFolder found;
    found.folder = read.folder;
    found.failure = read.listing.failure();
    found.listed = !read.listing.empty();
    if (found.listed) {
        if (descend_ && onlyNames == nullptr)
            for (std::string& subfolder : subfoldersOf(read.listing, read.folder))
                queue_.push_back(std::move(subfolder));
        found.files.reserve(onlyNames ? onlyNames->size() : read.soundFileCount());
        for (std::size_t i = 0; i < read.soundFileCount(); ++i) {
            stopWhenTold();
            // A chosen file keeps its place among the folder's sound files: the same
            // entry as a scan of the whole folder makes of it.
            if (onlyNames != nullptr &&
                !std::binary_search(onlyNames->begin(), onlyNames->end(), read.soundFile(i).name))
                continue;
            found.files.push_back({read.soundFile(i).name,
                                   headsRead ? read.heads[i] : read.readHead(i),
                                   read.firstOfItsSearch(i)});
        }
    }
    found.foldersWalked = ++walked_;
    found.foldersKnown = walked_ + queue_.size();
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return filesWaiting_ < maxFilesWaiting || cancel_.load(); });
    stopWhenTold();
    filesWaiting_ += found.files.size();
    waiting_.push_back(std::move(found));
    const bool wake = takerWaits_ && batchWaits();
    lock.unlock();
    if (wake)
        found_.notify_all();
}

bool ScanJob::batchWaits() const {
    return waiting_.size() + filesWaiting_ >= wakeAtWaiting;
}

} // namespace kalvendo
