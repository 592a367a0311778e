#include "core/row_search.h"

#include "core/row_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvendo {

namespace {

constexpr std::array<unsigned char, 256> asciiLower = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] =
            static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return table;
}();

bool isAsciiLetter(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

// The small letter of a code point of two UTF-8 bytes. Only pairs whose small
// letter also takes two bytes are folded, so that a text keeps its length; the
// dotted and dotless i and the long s, whose partners are ASCII letters, stay.
char32_t foldTwoByteLetter(char32_t c) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) != 0 ? c + 1 : c;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 0x20;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    if (c == 0x3C2) // the final sigma is a sigma
        return 0x3C3;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    return c;
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

void foldInto(std::string_view text, std::string& out) {
    out.assign(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto lead = static_cast<unsigned char>(out[i]);
        if (lead < 0x80) {
            out[i] = static_cast<char>(asciiLower[lead]);
            continue;
        }
        if (lead < 0xC2 || lead > 0xDF || i + 1 >= out.size() ||
            !isContinuation(static_cast<unsigned char>(out[i + 1])))
            continue;
        const char32_t c = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(out[i + 1]) & 0x3Fu);
        const char32_t small = foldTwoByteLetter(c);
        out[i] = static_cast<char>(0xC0 | (small >> 6));
        out[i + 1] = static_cast<char>(0x80 | (small & 0x3F));
        ++i;
    }
}

bool hasNonAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

} // namespace

std::string foldLetterCase(std::string_view text) {
    std::string out;
    foldInto(text, out);
    return out;
}

RowSearch::RowSearch(std::string_view text) : folded_(foldLetterCase(text)) {
    ascii_ = !hasNonAscii(folded_);
}

AsciiSweep sweepFoldedAscii(std::string_view text, std::string_view folded) {
    // Folding makes no ASCII letter out of another byte, so an ASCII text is found
    // where the bytes match with only ASCII letters folded.
    const std::size_t m = folded.size(), n = text.size();
    if (m == 0)
        return {true, false};
    const auto* needle = reinterpret_cast<const unsigned char*>(folded.data());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char first = needle[0];
    const unsigned char firstFold = isAsciiLetter(first) ? 0x20 : 0x00;
    // The places where the text may start, and a test of one.
    const std::size_t starts = n >= m ? n - m + 1 : 0;
    auto matchesAt = [&](std::size_t i) {
        std::size_t k = 1;
        while (k < m && asciiLower[p[i + k]] == needle[k])
            ++k;
        return k == m;
    };
    bool beyond = false;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the bytes like the first one are candidates, and the
    // high bits show bytes beyond ASCII. A last piece overlaps the one before it,
    // so that no load reaches past the text.
    const __m128i pattern = _mm_set1_epi8(static_cast<char>(first));
    const __m128i fold = _mm_set1_epi8(static_cast<char>(firstFold));
    auto piece = [&](std::size_t at, unsigned lanes) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        beyond = beyond || (static_cast<unsigned>(_mm_movemask_epi8(bytes)) & lanes) != 0;
        unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(
                                  _mm_cmpeq_epi8(_mm_or_si128(bytes, fold), pattern))) &
                              lanes;
        // Only places from which the whole text fits.
        if (at + 16 > starts)
            candidates &= starts > at ? (1u << (starts - at)) - 1 : 0u;
        for (; candidates != 0; candidates &= candidates - 1)
            if (matchesAt(at + static_cast<std::size_t>(__builtin_ctz(candidates))))
                return true;
        return false;
    };
    for (; i + 16 <= n; i += 16)
        if (piece(i, 0xffffu))
            return {true, beyond};
    if (i < n && n >= 16)
        return {piece(n - 16, (0xffffu << (i - (n - 16))) & 0xffffu), beyond};
#endif
    for (; i < n; ++i) {
        beyond = beyond || p[i] >= 0x80;
        if (i < starts && (p[i] | firstFold) == first && matchesAt(i))
            return {true, beyond};
    }
    return {false, beyond};
}

bool containsFoldedAscii(std::string_view text, std::string_view folded) {
    return sweepFoldedAscii(text, folded).found;
}

bool RowSearch::foundIn(std::string_view text) const {
    if (folded_.empty())
        return false;
    if (ascii_)
        return containsFoldedAscii(text, folded_);
    // Letters beyond ASCII fold only from bytes beyond ASCII.
    if (text.size() < folded_.size() || !hasNonAscii(text))
        return false;
    foldInto(text, scratch_);
    return scratch_.find(folded_) != std::string::npos;
}

bool RowSearch::matches(const Row& row) const {
    return foundIn(row.name()) || foundIn(row.path()) || foundIn(row.description());
}

namespace {

// The answers for texts that many rows share (the folder of thousands of rows is
// one block of storage), so that such a text is searched once.
class SharedAnswers {
  public:
    template <typename Search> bool found(std::string_view text, const Search& search) {
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(text.data()) >> 4) % slots_.size()];
        if (slot.data != text.data() || slot.size != text.size())
            slot = {text.data(), text.size(), search(text)};
        return slot.found;
    }

  private:
    struct Slot {
        const char* data = nullptr;
        std::size_t size = 0;
        bool found = false;
    };
    std::array<Slot, 16384> slots_{};
};

} // namespace

std::vector<int> findRows(const SortedRows& rows, std::string_view text, int threads) {
    if (RowSearch(text).empty())
        return {};
    // Every entry is read in the order of memory, and then each row's answer, unless
    // the row's own Description decides; the folders and descriptions that many rows
    // share are searched once on each thread.
    if (const Catalogue* entries = rows.entries())
        if (const std::optional<EntryPlaces> places = EntryPlaces::of(*entries)) {
            struct Tests {
                std::unique_ptr<RowSearch> search;
                std::unique_ptr<SharedAnswers> paths, descriptions;
                bool foundIn(std::string_view t) const { return search->foundIn(t); }
                std::uint8_t entry(const SampleRecord& e) {
                    auto found = [this](std::string_view t) { return foundIn(t); };
                    return foundIn(e.fileName) || paths->found(e.folderPath, found) ? 1 : 2;
                }
                bool row(const Row& r, std::uint8_t) {
                    return descriptions->found(r.description(),
                                               [this](std::string_view t) { return foundIn(t); });
                }
                bool whole(const Row& r) { return search->matches(r); }
            };
            const std::optional<std::vector<std::uint32_t>> found =
                matchingRowsByEntries(rows, *places, std::nullopt, threads, nullptr, [text] {
                    return Tests{std::make_unique<RowSearch>(text),
                                 std::make_unique<SharedAnswers>(),
                                 std::make_unique<SharedAnswers>()};
                });
            return std::vector<int>(found->begin(), found->end());
        }
    // Else the rows are read grouped by where their entries lie in memory, each
    // fetched from beside the last, on several threads.
    const RowScanPlan plan(rows, std::nullopt, threads);
    const std::optional<std::vector<std::uint32_t>> found =
        matchingRows(rows, plan, threads, nullptr, [text] {
            return [search = std::make_shared<RowSearch>(text),
                    paths = std::make_shared<SharedAnswers>(),
                    descriptions = std::make_shared<SharedAnswers>()](const Row& row) {
                auto foundIn = [&search](std::string_view t) { return search->foundIn(t); };
                // The slots start empty: an empty text never holds a search text, so
                // they agree.
                return search->foundIn(row.name()) || paths->found(row.path(), foundIn) ||
                       descriptions->found(row.description(), foundIn);
            };
        });
    return std::vector<int>(found->begin(), found->end());
}

} // namespace kalvendo
