/*
 * Gives a test a folder that disappears with its object, along with helpers to fill it and read
 * files back.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kalvendo::test {

TempDir::TempDir(const std::string& parent) {
    const std::filesystem::path base =
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string pattern = (base / "kalvendo-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable string, which
    // afterwards holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken the owner's rights from the folder, and then its entries could not be
    // removed. Only the top folder is changed. Errors go into ignored, because a destructor must
    // not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(std::string_view relative, std::string_view bytes) const {
    const std::filesystem::path target = file(relative);
    std::filesystem::create_directories(target.parent_path());
    // An existing file is replaced whole, not appended to.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return target.string();
}

std::string TempDir::mkdir(std::string_view relative) const {
    std::filesystem::create_directories(file(relative));
    return file(relative);
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // The iterator promises no order, so sorting lets a test compare with a fixed list. Subfolders
    // are named but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kalvendo::test
