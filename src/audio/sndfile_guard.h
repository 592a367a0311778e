#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kalvendo {

// True when the file is a WAV file that libsndfile's header reader would walk for
// ever, so that sf_open never returns: a LIST chunk in which a sub-chunk gives a size
// of 2 GiB or more that wraps libsndfile's 32-bit count of the bytes read round to
// within the chunk, which sends it back to read the same bytes again. Such files,
// and WAV files without a sound chunk (nothing to decode), are not handed to
// libsndfile.
bool trapsLibsndfile(const std::string& path);

// The same for the bytes of a whole file.
bool trapsLibsndfile(std::string_view file);

// The same for a file of the given length read through readAt(offset, out, size),
// which gives the number of bytes it read.
using ReadAt = std::function<std::size_t(std::uint64_t, unsigned char*, std::size_t)>;
bool trapsLibsndfile(const ReadAt& readAt, std::uint64_t length);

} // namespace kalvendo
