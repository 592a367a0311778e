#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// One scratch file per fuzzing process, rewritten for every input.
inline const std::string& scratchPath(const char* suffix) {
    static const std::string path = "/tmp/kalvendo-fuzz-" + std::to_string(::getpid()) + suffix;
    return path;
}

inline void writeScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        __builtin_trap();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        __builtin_trap();
    std::fclose(file);
}
