#pragma once

#include "core/catalogue.h"
#include "platform/file_system.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kalvendo {

// The medium of entries that lie on a hard disk.
inline constexpr std::string_view hardDiskMedium = "HDD";

// A folder that entries of one medium were catalogued in.
struct PlaceOfEntries {
    std::string medium;
    std::string folder;
    friend bool operator==(const PlaceOfEntries&, const PlaceOfEntries&) = default;
};

// Each (medium, folder) of the catalogue once, in the order first met.
// When cancel is given and becomes true, it stops soon; what it gives is then no answer.
std::vector<PlaceOfEntries> placesOf(const Catalogue& catalogue,
                                     const std::atomic<bool>* cancel = nullptr);

// Which media can be reached, as last worked out. A CD title is offline when
// none of its entries' folders exists. Entries on a hard disk are judged by
// folder: a folder that exists is online; for one that does not, the nearest
// folder above it that exists decides. When that one is the top folder of a
// mounted file system, or holds a catalogued folder that exists on the same
// device, the disk is there and only the folder is gone: its entries are
// missing, not offline. Otherwise (an empty mount folder an unplugged disk left,
// a folder such as /media/NAME) the folder is offline. A folder whose probe gave
// no answer in time counts as offline.
class MediaPresence {
  public:
    // Nothing known yet: every entry counts as online.
    MediaPresence() = default;

    bool isOffline(std::string_view medium, std::string_view folder) const;
    bool isOffline(const SampleRecord& entry) const {
        return isOffline(entry.medium, entry.folderPath);
    }
    bool anyOffline() const { return !offlineMedia_.empty() || !offlineFolders_.empty(); }

    // Works out presence from the probe of each place's folder (reaches[i] for
    // places[i]).
    static MediaPresence judge(const std::vector<PlaceOfEntries>& places,
                               const std::vector<FolderReach>& reaches);

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;
    TextSet offlineMedia_;   // CD titles
    TextSet offlineFolders_; // folders of hard-disk entries
};

// One medium of the catalogue as the media list shows it.
struct MediumSummary {
    std::string medium;
    std::int64_t entries = 0;
    std::int64_t offlineEntries = 0;
    bool present() const { return offlineEntries == 0; }
};
// Every medium of the catalogue, in order of first appearance, with its counts.
std::vector<MediumSummary> summariseMedia(const Catalogue& catalogue,
                                          const MediaPresence& presence);

// A check of the places' folders on a thread of its own, so that a folder on a dead
// network mount never holds up the window. The thread owns what it reads; when
// the check is dropped or its time is up, a blocked thread is left to finish alone.
class PresenceCheck {
  public:
    explicit PresenceCheck(std::vector<PlaceOfEntries> places);
    ~PresenceCheck();
    PresenceCheck(const PresenceCheck&) = delete;
    PresenceCheck& operator=(const PresenceCheck&) = delete;

    bool done() const;
    // Presence from what the probes answered so far; unanswered folders are offline.
    MediaPresence result() const;
    // Waits until the check is done or limit has passed, then gives the result.
    MediaPresence waitFor(std::chrono::milliseconds limit) const;
    // How many checks' threads still run, those left blocked by a dead mount included.
    static int runningChecks();

  private:
    struct Shared;
    std::vector<PlaceOfEntries> places_;
    std::shared_ptr<Shared> shared_;
};

// How long a check may take before its unanswered folders count as offline.
inline constexpr std::chrono::milliseconds presenceTimeLimit{2000};

// Presence of the catalogue's media, checked now within presenceTimeLimit.
MediaPresence checkPresenceNow(const Catalogue& catalogue);

} // namespace kalvendo
