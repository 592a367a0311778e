/*
 * Works out which catalogued folders and CD titles can be reached. placesOf reduces the catalogue
 * to distinct places, PresenceCheck probes their folders one after another on a detached thread,
 * and judge turns the answers into a MediaPresence, which summariseMedia asks about the entries.
 * Check and thread meet in a Shared block that both own, guarded by its mutex, so a result can be
 * drawn from partial answers and the thread can outlast the check.
 */
#include "app/media_presence.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kalvendo {

namespace {

struct PlaceKeyHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& key) const {
        const std::size_t a = std::hash<std::string_view>{}(key.first);
        return a ^ (std::hash<std::string_view>{}(key.second) + 0x9e3779b97f4a7c15u + (a << 6));
    }
};

using ExistingFolder = std::pair<std::string_view, std::uint64_t>;

// The separator test keeps siblings out: /music/a lies in /music, /music2 does not, nor does
// /music itself.
bool liesIn(std::string_view folder, std::string_view top) {
    return folder.size() > top.size() && folder.starts_with(top) &&
           folder[top.size()] == pathSeparator;
}

// Whether the disk that held a folder that is gone is still there (see MediaPresence).
bool diskIsThere(const FolderReach& reach, const std::vector<ExistingFolder>& existing) {
    if (!reach.probed || reach.nearest.empty())
        return false;
    if (reach.nearestIsMountTop)
        return true;
    const std::string_view top = reach.nearest;
    auto at = std::lower_bound(
        existing.begin(), existing.end(), ExistingFolder{top, 0},
        [](const ExistingFolder& a, const ExistingFolder& b) { return a.first < b.first; });
    for (; at != existing.end() && (at->first == top || liesIn(at->first, top)); ++at)
        if (at->second == reach.nearestDevice)
            return true;
    return false;
}

std::atomic<int> threadsRunning{0};

} // namespace

std::vector<PlaceOfEntries> placesOf(const Catalogue& catalogue, const std::atomic<bool>* cancel) {
    std::vector<PlaceOfEntries> places;
    std::unordered_set<std::pair<std::string_view, std::string_view>, PlaceKeyHash> seen;
    const SampleRecord* previous = nullptr;
    std::size_t walked = 0;
    for (const SampleRecord& entry : catalogue) {
        if (cancel != nullptr && ++walked % 4096 == 0 && cancel->load(std::memory_order_relaxed))
            return {};
        // The entries of one folder mostly follow each other and share its text.
        if (previous != nullptr && entry.folderPath.sameStorage(previous->folderPath) &&
            entry.medium.sameStorage(previous->medium))
            continue;
        previous = &entry;
        // seen holds views into the catalogue's texts, so the catalogue must not change during the
        // walk. It also catches a place that returns later or has equal text in other storage.
        if (seen.emplace(entry.medium.view(), entry.folderPath.view()).second)
            places.push_back({entry.medium.str(), entry.folderPath.str()});
    }
    return places;
}

bool MediaPresence::isOffline(std::string_view medium, std::string_view folder) const {
    if (medium == hardDiskMedium)
        return !offlineFolders_.empty() && offlineFolders_.find(folder) != offlineFolders_.end();
    return !offlineMedia_.empty() && offlineMedia_.find(medium) != offlineMedia_.end();
}

MediaPresence MediaPresence::judge(const std::vector<PlaceOfEntries>& places,
                                   const std::vector<FolderReach>& reaches) {
    // Folders of all media go in, so a CD's folder too can show that a disk is there. They are
    // gathered before the first judgement, since a place may lean on a later one.
    std::vector<ExistingFolder> existing;
    for (std::size_t i = 0; i < places.size(); ++i)
        if (reaches[i].exists)
            existing.emplace_back(places[i].folder, reaches[i].device);
    std::sort(existing.begin(), existing.end());

    MediaPresence presence;
    std::unordered_map<std::string_view, bool> cdReached;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const PlaceOfEntries& place = places[i];
        // A title starts out unreached and one existing folder is enough: answers no, yes, no
        // leave it online.
        if (place.medium != hardDiskMedium)
            cdReached[place.medium] |= reaches[i].exists;
        else if (!reaches[i].exists && !diskIsThere(reaches[i], existing))
            presence.offlineFolders_.insert(place.folder);
    }
    for (const auto& [medium, reached] : cdReached)
        if (!reached)
            presence.offlineMedia_.emplace(medium);
    return presence;
}

std::vector<MediumSummary> summariseMedia(const Catalogue& catalogue,
                                          const MediaPresence& presence) {
    std::vector<MediumSummary> media;
    std::unordered_map<std::string_view, std::size_t> indexOf;
    const SampleRecord* previous = nullptr;
    std::size_t current = 0;
    bool offline = false;
    for (const SampleRecord& entry : catalogue) {
        // Both texts count here, as for a hard disk the offline answer depends on the folder; a
        // run of entries that share them reuses the index and the answer.
        if (previous == nullptr || !entry.medium.sameStorage(previous->medium) ||
            !entry.folderPath.sameStorage(previous->folderPath)) {
            const auto [at, added] = indexOf.emplace(entry.medium.view(), media.size());
            if (added)
                media.push_back({entry.medium.str()});
            current = at->second;
            offline = presence.isOffline(entry);
            previous = &entry;
        }
        ++media[current].entries;
        if (offline)
            ++media[current].offlineEntries;
    }
    return media;
}

struct PresenceCheck::Shared {
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<FolderReach> reaches;
    bool finished = false;
};

PresenceCheck::PresenceCheck(std::vector<PlaceOfEntries> places)
    : places_(std::move(places)), shared_(std::make_shared<Shared>()) {
    // Sized before the thread starts, which then writes by index; a slot not yet filled stands for
    // a folder without an answer.
    shared_->reaches.resize(places_.size());
    std::vector<std::string> folders;
    folders.reserve(places_.size());
    for (const PlaceOfEntries& place : places_)
        folders.push_back(place.folder);
    try {
        // Counted before the thread exists, so its own count down cannot come first; the handler
        // below takes it back when no thread starts.
        ++threadsRunning;
        std::thread([shared = shared_, folders = std::move(folders)] {
            for (std::size_t i = 0; i < folders.size(); ++i) {
                // Probed outside the lock, so a folder that blocks does not hold up done() or
                // result().
                FolderReach reach = probeFolder(folders[i]);
                const std::lock_guard lock(shared->mutex);
                shared->reaches[i] = std::move(reach);
            }
            {
                const std::lock_guard lock(shared->mutex);
                shared->finished = true;
            }
            shared->answered.notify_all();
            --threadsRunning;
        }).detach();
    } catch (const std::system_error&) {
        // No thread: nothing is answered and every folder counts as offline.
        --threadsRunning;
        // finished is set here too, so waitFor returns at once rather than sitting out the limit.
        const std::lock_guard lock(shared_->mutex);
        shared_->finished = true;
    }
}

// Neither stops nor joins the thread, which goes on through the remaining folders.
PresenceCheck::~PresenceCheck() = default;

bool PresenceCheck::done() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->finished;
}

MediaPresence PresenceCheck::result() const {
    std::vector<FolderReach> reaches;
    {
        const std::lock_guard lock(shared_->mutex);
        reaches = shared_->reaches;
    }
    return MediaPresence::judge(places_, reaches);
}

MediaPresence PresenceCheck::waitFor(std::chrono::milliseconds limit) const {
    {
        std::unique_lock lock(shared_->mutex);
        // The predicate covers a check that finished before the wait began and wake-ups without
        // cause. The block ends before result(), which locks the same mutex.
        shared_->answered.wait_for(lock, limit, [this] { return shared_->finished; });
    }
    return result();
}

int PresenceCheck::runningChecks() {
    return threadsRunning.load();
}

MediaPresence checkPresenceNow(const Catalogue& catalogue) {
    // The catalogue is walked on the calling thread before the limit starts to count.
    return PresenceCheck(placesOf(catalogue)).waitFor(presenceTimeLimit);
}

} // namespace kalvendo
