#pragma once

#include "core/parallel.h"
#include "core/sorted_rows.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalvendo {

// The text with letter case taken out: ASCII letters, and in UTF-8 the letters of
// Latin-1, Latin Extended-A, Greek and Cyrillic, become small letters. Every other
// byte, bytes that are not UTF-8 among them, stays as it is; the length never changes.
std::string foldLetterCase(std::string_view text);

// True when text holds folded (ASCII bytes, its capitals already made small) with
// the capitals of ASCII letters in text taken as small ones.
bool containsFoldedAscii(std::string_view text, std::string_view folded);
// The same in one sweep that also tells whether text has bytes beyond ASCII: all of
// them when not found, else at least those before the place found.
struct AsciiSweep {
    bool found, beyondAscii;
};
AsciiSweep sweepFoldedAscii(std::string_view text, std::string_view folded);

// A text looked for in the rows: a row holds it when its Name, Path or Description
// contains it, letter case ignored. Marks count: "a" does not find "ä".
class RowSearch {
  public:
    explicit RowSearch(std::string_view text);
    bool empty() const { return folded_.empty(); }
    bool foundIn(std::string_view text) const;
    bool matches(const Row& row) const;

  private:
    std::string folded_;
    bool ascii_ = true;
    mutable std::string scratch_;
};

// The rows, as last settled, that hold text, in ascending order, looked for on
// threads threads; none for an empty text. Rows whose removal is pending are left out.
std::vector<int> findRows(const SortedRows& rows, std::string_view text,
                          int threads = workerThreads());

} // namespace kalvendo
