#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvendo::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() : TempDir(std::string()) {}
    // A fresh folder below parent; the system's temporary folder when parent is empty.
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(std::string_view relative) const {
        return path_ + "/" + std::string(relative);
    }
    // Writes bytes to a file below the folder, creating the folders on the way.
    std::string write(std::string_view relative, std::string_view bytes) const;
    std::string mkdir(std::string_view relative) const;

  private:
    std::string path_;
};

std::string readAll(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder);

} // namespace kalvendo::test
