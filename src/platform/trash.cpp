/*
 * Moves a file into a trash folder on its own file system, so that a rename is enough and no data
 * is copied. The path is first resolved and its device looked up; the device decides between the
 * home trash and one at the top of the mounted file system. The move then writes a note in info/
 * that records the old path and the time, and renames the file into files/ under the same name.
 * Asking whether a trash exists takes the same lookup but makes no folder.
 */
#include "platform/trash.h"

#include "platform/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvendo {

namespace {

struct Trash {
    std::string folder; // holds files/ and info/
    std::string topDir; // "" for the home trash, whose notes hold absolute paths
};

// Both "/a" and a name without a slash give "/", so climbing by repeated calls always ends there.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::optional<std::string> homeTrashFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::string(data) + "/Trash";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return std::nullopt;
}

// The device of path, or of the nearest folder above it that exists.
std::optional<dev_t> deviceOf(std::string path) {
    for (;;) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0)
            return st.st_dev;
        if (path == "/")
            return std::nullopt;
        path = parentOf(path);
    }
}

// The top folder of the file system that holds folder.
std::string topDirOf(const std::string& folder, dev_t device) {
    std::string top = folder;
    while (top != "/") {
        const std::string up = parentOf(top);
        struct stat st {};
        // Climbs while the parent is on the same device: from /mnt/usb/a, with a file system
        // mounted at /mnt/usb, it stops at /mnt/usb because /mnt is on another one.
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// Uses lstat, so a symbolic link under this name is refused even when it leads to a folder of the
// user's own.
bool isOwnPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool makeFolder(const std::string& path) {
    // A folder that is there already will do, but only after the same check of type and owner as a
    // new one.
    return (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && isOwnPrivateFolder(path);
}

// The home trash, with the folders above it that are not there yet
// ($XDG_DATA_HOME need not exist).
bool makeFolderAndParents(const std::string& path) {
    struct stat st {};
    // Recurses up to the nearest parent that exists, then makes the missing folders from the top
    // down. Parents that exist already are not checked for their owner.
    if (path != "/" && ::lstat(parentOf(path).c_str(), &st) != 0 &&
        !makeFolderAndParents(parentOf(path)))
        return false;
    return makeFolder(path);
}

// The trash for a file in folder (resolved, absolute) on device.
std::optional<Trash> trashFor(const std::string& folder, dev_t device) {
    const std::optional<std::string> home = homeTrashFolder();
    // A rename cannot cross file systems, so the home trash serves only files on its own device.
    // It need not exist yet: deviceOf then answers for the nearest folder above it.
    if (home && deviceOf(*home) == device)
        return Trash{*home, ""};
    const std::string top = topDirOf(folder, device);
    // Empty for the root, so that the paths below start with one slash and not two.
    const std::string prefix = top == "/" ? "" : top;
    const std::string uid = std::to_string(::geteuid());
    // $topdir/.Trash: made by the administrator, sticky, and no link.
    struct stat shared {};
    if (::lstat((prefix + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0 && isOwnPrivateFolder(prefix + "/.Trash/" + uid))
        return Trash{prefix + "/.Trash/" + uid, top};
    // Like the shared folder above, this one is used only when it exists; neither is made here.
    if (isOwnPrivateFolder(prefix + "/.Trash-" + uid))
        return Trash{prefix + "/.Trash-" + uid, top};
    return std::nullopt;
}

std::optional<Trash> trashOfFile(const std::string& path, std::string& resolvedPath) {
    const std::optional<std::string> folder = resolvedFolder(parentOf(path));
    const std::size_t slash = path.find_last_of('/');
    if (!folder || slash == std::string::npos)
        return std::nullopt;
    // Only the folder is resolved and the last name is kept as given, so a symbolic link goes to
    // the trash itself and the file it names stays.
    resolvedPath = (*folder == "/" ? "" : *folder) + path.substr(slash);
    struct stat st {};
    if (::lstat(resolvedPath.c_str(), &st) != 0)
        return std::nullopt;
    return trashFor(*folder, st.st_dev);
}

std::string percentEncoded(std::string_view path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        // Unsigned, so that bytes above 127 give a valid index into hex: 0xE9 becomes %E9, and a
        // space becomes %20.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') ||
            std::string_view("-_.~/").find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
    }
    return out;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    // When the time cannot be converted, text stays empty and the note is written with an empty
    // date.
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

} // namespace

bool hasTrashFor(const std::string& path) {
    std::string resolved;
    return !holdsNul(path) && trashOfFile(path, resolved).has_value();
}

TrashOutcome moveToTrash(const std::string& path) {
    std::string resolved;
    const std::optional<Trash> trash = holdsNul(path) ? std::nullopt : trashOfFile(path, resolved);
    if (!trash)
        return TrashOutcome::NoTrash;
    if (!makeFolderAndParents(trash->folder) || !makeFolder(trash->folder + "/files") ||
        !makeFolder(trash->folder + "/info"))
        return TrashOutcome::Failed;
    const std::string name = resolved.substr(resolved.find_last_of('/') + 1);
    // Notes in the trash of a mounted file system hold the path below its top: with topDir
    // /mnt/usb, /mnt/usb/a/b.txt is noted as a/b.txt.
    const std::string noted = trash->topDir.empty() || trash->topDir == "/"
                                  ? resolved
                                  : resolved.substr(trash->topDir.size() + 1);
    const std::string note =
        "[Trash Info]\nPath=" + percentEncoded(noted) + "\nDeletionDate=" + deletionDate() + "\n";
    // The note is made first, under a name no other file in the trash has: it claims
    // the name in files/ too.
    for (int n = 1; n < 10000; ++n) {
        // Tries a.txt first, then a.txt.2, a.txt.3 and so on.
        const std::string taken = n == 1 ? name : name + "." + std::to_string(n);
        const std::string info = trash->folder + "/info/" + taken + ".trashinfo";
        // O_EXCL makes the check and the creation one step, so two moves at once cannot claim the
        // same note.
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return TrashOutcome::Failed;
        }
        const bool written =
            ::write(fd, note.data(), note.size()) == static_cast<ssize_t>(note.size());
        ::close(fd);
        const std::string target = trash->folder + "/files/" + taken;
        struct stat existing {};
        // A rename would replace a file of that name, so files/ is looked at too; it may hold an
        // entry that has no note.
        if (!written || ::lstat(target.c_str(), &existing) == 0 ||
            ::rename(resolved.c_str(), target.c_str()) != 0) {
            ::unlink(info.c_str());
            // The note just made is removed on every failure. An occupied name in files/ leads on
            // to the next number; anything else gives up.
            if (written && ::lstat(target.c_str(), &existing) == 0)
                continue;
            return TrashOutcome::Failed;
        }
        return TrashOutcome::Moved;
    }
    return TrashOutcome::Failed;
}

} // namespace kalvendo
