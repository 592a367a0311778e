#include "core/row_texts.h"

#include <algorithm>
#include <memory>

namespace kalvendo {

const std::array<ColumnInfo, ColumnCount> columns = {{{"Name", 120},
                                                      {"Path", 0},
                                                      {"Size", 80},
                                                      {"Time", 80},
                                                      {"Date", 0},
                                                      {"Bit", 40},
                                                      {"M/S", 70},
                                                      {"Frequency", 80},
                                                      {"Description", 170},
                                                      {"Medium", 0}}};

std::string sizeText(std::int32_t sizeBytes, bool kilobytes, KilobyteRounding rounding) {
    if (!kilobytes)
        return std::to_string(sizeBytes);
    std::int64_t q = sizeBytes / 1024;
    if (rounding == KilobyteRounding::PlusOne)
        ++q;
    return std::to_string(q) + "k";
}

std::string timeText(std::int32_t durationMs) {
    // A negative time only comes from an edited catalogue file; it is shown with a
    // minus sign before the same digits as its positive counterpart.
    const std::int64_t ms = durationMs;
    const std::int64_t magnitude = ms < 0 ? -ms : ms;
    std::string millis = std::to_string(magnitude % 1000);
    millis.insert(0, 3 - millis.size(), '0');
    return (ms < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + millis + "sec";
}

std::string channelsText(std::int32_t channels) {
    if (channels > 2)
        return std::to_string(channels) + " ch";
    return channels == 2 ? "Stereo" : "Mono";
}

namespace {

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The base letters of U+00C0 to U+024F and of U+1E00 to U+1EFF, lower case: '.' for
// a character that is kept as it is, '*' for one that becomes two letters.
constexpr std::string_view latinBases =
    "aaaaaa*ceeeeiiiidnooooo.ouuuuy**aaaaaa*ceeeeiiiidnooooo.ouuuuy*y"
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkkllllll."
    ".llnnnnnnnnnoooooo**rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs"
    "bb....occdd...eeeffgg.iikkl.mnnooo..pp.....ttttuu.vyyzz........."
    "....*********aaiioouuuuuuuuuueaaaa**..ggkkoooo..j***gg..nnaa**oo"
    "aaaaeeeeiiiioooorrrruuuusstt..hhn...zzaaeeooooooooyy......acclts"
    "z..buveejjqqrryy";
constexpr std::string_view latinAdditionalBases =
    "aabbbbbbccddddddddddeeeeeeeeeeffgghhhhhhhhhhiiiikkkkkkllllllllmm"
    "mmmmnnnnnnnnoooooooopppprrrrrrrrssssssssssttttttttuuuuuuuuuuvvvv"
    "wwwwwwwwwwxxxxyyzzzzzzhtwy.s..*.aaaaaaaaaaaaaaaaaaaaaaaaeeeeeeee"
    "eeeeeeeeiiiioooooooooooooooooooooooouuuuuuuuuuuuuuyyyyyyyy......";

std::string_view twoLetterBase(char32_t c) {
    switch (c) {
    case 0xc6:
    case 0xe6:
    case 0x1e2:
    case 0x1e3:
    case 0x1fc:
    case 0x1fd:
        return "ae";
    case 0xde:
    case 0xfe:
        return "th";
    case 0xdf:
    case 0x1e9e:
        return "ss";
    case 0x132:
    case 0x133:
        return "ij";
    case 0x152:
    case 0x153:
        return "oe";
    case 0x1c4:
    case 0x1c5:
    case 0x1c6:
    case 0x1f1:
    case 0x1f2:
    case 0x1f3:
        return "dz";
    case 0x1c7:
    case 0x1c8:
    case 0x1c9:
        return "lj";
    default:
        return "nj"; // U+01CA to U+01CC
    }
}

// Greek letters with tonos or dialytika, and final sigma, to their base letters.
char32_t greekBase(char32_t c) {
    constexpr std::array<std::pair<char32_t, char32_t>, 21> bases = {{
        {0x386, 0x3b1}, {0x388, 0x3b5}, {0x389, 0x3b7}, {0x38a, 0x3b9}, {0x38c, 0x3bf},
        {0x38e, 0x3c5}, {0x38f, 0x3c9}, {0x390, 0x3b9}, {0x3aa, 0x3b9}, {0x3ab, 0x3c5},
        {0x3ac, 0x3b1}, {0x3ad, 0x3b5}, {0x3ae, 0x3b7}, {0x3af, 0x3b9}, {0x3b0, 0x3c5},
        {0x3c2, 0x3c3}, {0x3ca, 0x3b9}, {0x3cb, 0x3c5}, {0x3cc, 0x3bf}, {0x3cd, 0x3c5},
        {0x3ce, 0x3c9},
    }};
    if (c >= 0x391 && c <= 0x3a9 && c != 0x3a2)
        return c + 0x20;
    for (const auto& [marked, base] : bases)
        if (marked == c)
            return base;
    return c;
}

// Cyrillic capitals to small letters, and the letters of U+0400 to U+045F that
// carry a mark to their base letters.
char32_t cyrillicBase(char32_t c) {
    if (c >= 0x410 && c <= 0x42f)
        c += 0x20;
    else if (c >= 0x400 && c <= 0x40f)
        c += 0x50;
    else if (c >= 0x460 && c <= 0x4ff && c != 0x482 && !(c >= 0x483 && c <= 0x489))
        return c == 0x4c0 ? 0x4cf : (c >= 0x4c1 && c <= 0x4ce ? c + (c & 1) : c | 1);
    switch (c) {
    case 0x439:
        return 0x438;
    case 0x450:
    case 0x451:
        return 0x435;
    case 0x453:
        return 0x433;
    case 0x457:
        return 0x456;
    case 0x45c:
        return 0x43a;
    case 0x45d:
        return 0x438;
    case 0x45e:
        return 0x443;
    default:
        return c;
    }
}

bool isCombiningMark(char32_t c) {
    return (c >= 0x300 && c <= 0x36f) || (c >= 0x1ab0 && c <= 0x1aff) ||
           (c >= 0x1dc0 && c <= 0x1dff) || (c >= 0x20d0 && c <= 0x20ff) ||
           (c >= 0xfe20 && c <= 0xfe2f);
}

// The characters of Windows-1252 at 0x80 to 0x9F; the rest of its upper half is
// Latin-1, whose bytes are their code points.
constexpr std::array<char16_t, 32> windows1252 = {
    0x20ac, 0x81,   0x201a, 0x192,  0x201e, 0x2026, 0x2020, 0x2021, 0x2c6,  0x2030, 0x160,
    0x2039, 0x152,  0x8d,   0x17d,  0x8f,   0x90,   0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x2dc,  0x2122, 0x161,  0x203a, 0x153,  0x9d,   0x17e,  0x178};

// The character that starts at s[0] (n bytes, at least 1, s holding n bytes), and
// its length: a valid UTF-8 sequence, or else one byte of the old code page.
char32_t decodeCharacter(const unsigned char* s, std::size_t n, std::size_t& length) {
    const unsigned char c = s[0];
    auto continuation = [&](std::size_t i, unsigned char low, unsigned char high) {
        return i < n && s[i] >= low && s[i] <= high;
    };
    length = 1;
    if (c >= 0xc2 && c <= 0xdf && continuation(1, 0x80, 0xbf)) {
        length = 2;
        return (char32_t(c & 0x1f) << 6) | (s[1] & 0x3f);
    }
    if (c >= 0xe0 && c <= 0xef) {
        const unsigned char low = c == 0xe0 ? 0xa0 : 0x80, high = c == 0xed ? 0x9f : 0xbf;
        if (continuation(1, low, high) && continuation(2, 0x80, 0xbf)) {
            length = 3;
            return (char32_t(c & 0x0f) << 12) | (char32_t(s[1] & 0x3f) << 6) | (s[2] & 0x3f);
        }
    }
    if (c >= 0xf0 && c <= 0xf4) {
        const unsigned char low = c == 0xf0 ? 0x90 : 0x80, high = c == 0xf4 ? 0x8f : 0xbf;
        if (continuation(1, low, high) && continuation(2, 0x80, 0xbf) &&
            continuation(3, 0x80, 0xbf)) {
            length = 4;
            return (char32_t(c & 0x07) << 18) | (char32_t(s[1] & 0x3f) << 12) |
                   (char32_t(s[2] & 0x3f) << 6) | (s[3] & 0x3f);
        }
    }
    return c < 0xa0 ? windows1252[c - 0x80] : c;
}

// The sort key of a name, byte by byte. A letter becomes its base letter in lower
// case; a combining mark nothing; any other character its UTF-8 bytes. A run of
// digits becomes '0', its number of significant digits (one byte below 255, else
// 255 and four bytes) and those digits: the key then orders runs by value, and a
// run against any other character as its first digit would be, since no other
// character lies between '0' and '9'. Without digitRuns, digits are bytes like any
// other: the letters of a text as the order sees them, for looking texts up.
template <bool digitRuns> class BasicSortKey {
  public:
    explicit BasicSortKey(std::string_view name)
        : at_(reinterpret_cast<const unsigned char*>(name.data())), end_(at_ + name.size()) {}

    // The next byte, or -1 after the last.
    [[gnu::always_inline]] int next() {
        if (queued_ == queueEnd_ && digitsLeft_ == 0 && at_ < end_ && *at_ < 0x80 &&
            !(digitRuns && isDigit(*at_))) {
            const unsigned char c = *at_++;
            return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
        }
        return nextOfRunOrCharacter();
    }

    // Passes over n bytes.
    void skip(std::size_t n) {
        while (n > 0) {
            // Letters and signs of ASCII are one key byte each.
            if (queued_ == queueEnd_ && digitsLeft_ == 0) {
                const unsigned char* stop = at_ + std::min<std::size_t>(n, end_ - at_);
                const unsigned char* from = at_;
                while (at_ < stop && *at_ < 0x80 && !(digitRuns && isDigit(*at_)))
                    ++at_;
                n -= static_cast<std::size_t>(at_ - from);
                if (n == 0)
                    return;
            }
            if (next() < 0)
                return;
            --n;
        }
    }

  private:
    int nextOfRunOrCharacter() {
        if (queued_ < queueEnd_)
            return queue_[queued_++];
        if (digitsLeft_ > 0) {
            --digitsLeft_;
            return *at_++;
        }
        while (at_ < end_) {
            const unsigned char c = *at_;
            if (c < 0x80 && !(digitRuns && isDigit(c))) {
                ++at_;
                return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
            }
            if (c < 0x80)
                startDigitRun();
            else
                queueCharacter();
            if (queued_ < queueEnd_)
                return queue_[queued_++];
        }
        return -1;
    }

    void queue(unsigned char byte) { queue_[queueEnd_++] = byte; }

    void startDigitRun() {
        while (at_ < end_ && *at_ == '0')
            ++at_;
        const unsigned char* digits = at_;
        while (digits < end_ && isDigit(*digits))
            ++digits;
        const std::size_t count = static_cast<std::size_t>(digits - at_);
        queued_ = queueEnd_ = 0;
        queue('0');
        if (count < 255) {
            queue(static_cast<unsigned char>(count));
        } else {
            queue(255);
            for (int shift = 24; shift >= 0; shift -= 8)
                queue(static_cast<unsigned char>(count >> shift));
        }
        digitsLeft_ = count;
    }

    void queueCharacter() {
        std::size_t length = 1;
        char32_t c = decodeCharacter(at_, static_cast<std::size_t>(end_ - at_), length);
        at_ += length;
        queued_ = queueEnd_ = 0;
        if (isCombiningMark(c))
            return;
        if (c >= 0xc0 && c < 0xc0 + latinBases.size()) {
            if (queueBase(latinBases[c - 0xc0], c))
                return;
        } else if (c >= 0x1e00 && c < 0x1e00 + latinAdditionalBases.size()) {
            if (queueBase(latinAdditionalBases[c - 0x1e00], c))
                return;
        } else if (c >= 0x386 && c <= 0x3ce) {
            c = greekBase(c);
        } else if (c >= 0x400 && c <= 0x4ff) {
            c = cyrillicBase(c);
        }
        queueUtf8(c);
    }

    bool queueBase(char base, char32_t c) {
        if (base == '.')
            return false;
        if (base == '*') {
            for (char letter : twoLetterBase(c))
                queue(static_cast<unsigned char>(letter));
        } else {
            queue(static_cast<unsigned char>(base));
        }
        return true;
    }

    void queueUtf8(char32_t c) {
        if (c < 0x80) {
            queue(static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            queue(static_cast<unsigned char>(0xc0 | (c >> 6)));
            queue(static_cast<unsigned char>(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            queue(static_cast<unsigned char>(0xe0 | (c >> 12)));
            queue(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f)));
            queue(static_cast<unsigned char>(0x80 | (c & 0x3f)));
        } else {
            queue(static_cast<unsigned char>(0xf0 | (c >> 18)));
            queue(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3f)));
            queue(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f)));
            queue(static_cast<unsigned char>(0x80 | (c & 0x3f)));
        }
    }

    const unsigned char* at_;
    const unsigned char* end_;
    std::size_t digitsLeft_ = 0;
    std::array<unsigned char, 8> queue_{};
    unsigned char queued_ = 0, queueEnd_ = 0;
};
using SortKey = BasicSortKey<true>;

} // namespace

void foldRowLetters(std::string_view text, std::string& out) {
    out.clear();
    BasicSortKey<false> key(text);
    for (int byte = key.next(); byte >= 0; byte = key.next())
        out.push_back(static_cast<char>(byte));
}

int compareRowNames(std::string_view a, std::string_view b) {
    SortKey ka(a), kb(b);
    for (;;) {
        const int x = ka.next();
        const int y = kb.next();
        if (x != y)
            return x < y ? -1 : 1;
        if (x < 0)
            return 0;
    }
}

std::size_t sharedKeyLength(std::string_view a, std::string_view b, std::size_t offset,
                            std::size_t limit) {
    SortKey ka(a), kb(b);
    ka.skip(offset);
    kb.skip(offset);
    std::size_t shared = 0;
    while (shared < limit) {
        const int x = ka.next();
        if (x < 0 || x != kb.next())
            break;
        ++shared;
    }
    return shared;
}

RowKey makeRowKey(std::string_view name, std::size_t offset) {
    SortKey key(name);
    key.skip(offset);
    RowKey result;
    std::uint64_t count = 0;
    for (; count < RowKey::bytes; ++count) {
        const int byte = key.next();
        if (byte < 0)
            break;
        std::uint64_t& word = count < 8 ? result.high : result.low;
        word |= static_cast<std::uint64_t>(byte) << (56 - 8 * (count % 8));
    }
    if (count == RowKey::bytes && key.next() >= 0)
        ++count;
    result.low |= count;
    return result;
}

bool rowLess(const Row& a, const Row& b) {
    return compareRowNames(a.name(), b.name()) < 0;
}

const SampleRecord& Row::noEntry() noexcept {
    static const SampleRecord none;
    return none;
}

Row Row::ofEntry(const SampleRecord& entry, bool kilobytes, KilobyteRounding rounding) {
    std::uintptr_t bits = reinterpret_cast<std::uintptr_t>(&entry);
    if (kilobytes)
        bits |= kilobytesBit;
    if (rounding == KilobyteRounding::PlusOne)
        bits |= plusOneBit;
    return Row(bits, entry.description);
}

Row Row::ofCopy(const SampleRecord& record, bool kilobytes, KilobyteRounding rounding) {
    Row row = ofEntry(record, kilobytes, rounding);
    row.detach();
    return row;
}

void Row::detach() {
    if (ownsCopy() || entry_ == 0)
        return;
    const std::uintptr_t flags = entry_ & flagBits;
    auto copy = std::make_unique<OwnedCopy>(OwnedCopy{1, entry()});
    entry_ = reinterpret_cast<std::uintptr_t>(copy.release()) | flags | ownedBit;
}

std::string Row::sizeText() const {
    return kalvendo::sizeText(entry().sizeBytes, (entry_ & kilobytesBit) != 0,
                              (entry_ & plusOneBit) != 0 ? KilobyteRounding::PlusOne
                                                         : KilobyteRounding::Truncated);
}

void Row::swap(Row& other) noexcept {
    std::swap(entry_, other.entry_);
    std::swap(description_, other.description_);
}

void Row::retain() const noexcept {
    if (ownsCopy())
        ++reinterpret_cast<OwnedCopy*>(entry_ & ~flagBits)->refs;
}

void Row::release() noexcept {
    if (!ownsCopy())
        return;
    auto* copy = reinterpret_cast<OwnedCopy*>(entry_ & ~flagBits);
    if (--copy->refs == 0)
        std::unique_ptr<OwnedCopy>{copy}.reset();
    entry_ = 0;
}

Row makeRow(const SampleRecord& record, const Settings& settings, KilobyteRounding rounding) {
    return Row::ofCopy(record, settings.sizeInKilobytes, rounding);
}

std::string_view cellView(const Row& row, int column, std::string& buffer) {
    const SampleRecord& entry = row.entry();
    switch (column) {
    case NameColumn:
        return entry.fileName;
    case PathColumn:
        return entry.folderPath;
    case SizeColumn:
        return buffer = row.sizeText();
    case TimeColumn:
        return buffer = timeText(entry.durationMs);
    case DateColumn:
        return entry.dateText;
    case BitColumn:
        return buffer = std::to_string(entry.bitsPerSample);
    case ChannelsColumn:
        return buffer = channelsText(entry.channels);
    case FrequencyColumn:
        return buffer = std::to_string(entry.sampleRate);
    case DescriptionColumn:
        return row.description();
    case MediumColumn:
        return entry.medium;
    default:
        return {};
    }
}

std::string cellText(const Row& row, int column) {
    std::string buffer;
    const std::string_view text = cellView(row, column, buffer);
    return text.data() == buffer.data() ? std::move(buffer) : std::string(text);
}

} // namespace kalvendo
