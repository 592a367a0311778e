#pragma once

#include <string>
#include <string_view>

namespace kalvendo {

// True when the file is a WAV file that libsndfile's header reader would walk for
// ever, so that sf_open never returns: a LIST chunk in which a sub-chunk gives a size
// of 2 GiB or more that wraps libsndfile's 32-bit count of the bytes read round to
// within the chunk, which sends it back to read the same bytes again. Such files
// are not handed to libsndfile.
bool trapsLibsndfile(const std::string& path);

// The same for the bytes of a whole file.
bool trapsLibsndfile(std::string_view file);

} // namespace kalvendo
