#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// A scratch folder for one fuzzing process, in memory where the system offers one,
// removed with everything in it when the process ends.
class ScratchFolder {
  public:
    static const ScratchFolder& get() {
        static const ScratchFolder folder;
        return folder;
    }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& path() const { return path_; }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

  private:
    ScratchFolder() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kalvendo-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            __builtin_trap();
        path_ = pattern;
    }
    std::string path_;
};

inline void writeScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        __builtin_trap();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        __builtin_trap();
    std::fclose(file);
}

// Takes a fuzzer's input apart, byte by byte; past its end every byte reads as 0.
struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;
    bool more() const { return size > 0; }
    std::uint8_t byte() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    // A text of up to most bytes, its length taken from the next byte.
    std::string bytes(std::size_t most) {
        std::string s;
        for (std::size_t length = byte() % (most + 1); length > 0 && size > 0; --length)
            s.push_back(static_cast<char>(byte()));
        return s;
    }
    // A length byte and that many bytes; 255 takes a further byte for longer texts.
    std::string text() {
        std::size_t length = byte();
        if (length == 255)
            length = 255 + byte() * 8u;
        std::string s;
        while (length-- > 0 && size > 0)
            s.push_back(static_cast<char>(byte()));
        return s;
    }
    std::int32_t number() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return static_cast<std::int32_t>(v);
    }
};
