#pragma once

#include "app/app.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvendo {

// Which entries a relink changes: those whose folder is from or lies below it,
// of one medium or of every medium, and the folder that takes from's place.
// Folders are compared as bytes, at a separator: "/media/cd" holds
// "/media/cd/Drums" but not "/media/cd2". A trailing separator is dropped, so
// "/" stands for the root folder "" and with it for every absolute folder.
struct RelinkScope {
    std::string from;
    std::string to;
    std::optional<std::string> medium;
};

RelinkScope relinkScope(const RelinkChoice& choice, const RelinkProposal& proposal);

// The folder with from replaced by to; nothing when it does not lie in from.
std::optional<std::string> relinkedFolder(std::string_view folder, const RelinkScope& scope);

// How many entries the scope changes; the files of the first checkLimit of them
// are looked for at their new paths.
inline constexpr std::int64_t relinkCheckLimit = 2000;
RelinkCounts countRelink(const Catalogue& catalogue, const RelinkScope& scope,
                         std::int64_t checkLimit = relinkCheckLimit);

// Replaces the folders of the scope's entries; their rows, which show the
// entries, change with them. Descriptions, media and the order stay. Returns how
// many entries changed; when any did, the catalogue counts as changed and the
// Path column is drawn again.
std::int64_t relinkEntries(App& app, const RelinkScope& scope);

// The menu command: the folder of the lowest selected row is proposed, the user
// chooses, and the entries are relinked.
void relinkFolder(App& app);

} // namespace kalvendo
