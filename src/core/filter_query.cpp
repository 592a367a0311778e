#include "core/filter_query.h"

#include "core/row_search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kalvendo {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char smallLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool hasNonAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if ((word & 0x8080808080808080u) != 0)
            return true;
    }
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return true;
    return false;
}

// A decimal number without sign: digits, a point and more digits, at least one
// digit in all, read as its digits (the nearest double to them) and the power of
// ten below them, so that a value times a unit is rounded once (44.1k is
// 441 * 1000 / 10, exactly 44100); rest is what follows it.
struct Decimal {
    double digits = 0, scale = 1;
    double times(double factor) const { return digits * factor / scale; }
};

std::optional<Decimal> leadingNumber(std::string_view text, std::string_view& rest) {
    Decimal number;
    std::string digits;
    std::size_t end = 0;
    bool point = false;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        digits.push_back(c);
        if (point)
            number.scale *= 10;
    }
    if (digits.empty() ||
        std::from_chars(digits.data(), digits.data() + digits.size(), number.digits).ec !=
            std::errc())
        return std::nullopt;
    rest = text.substr(end);
    return number;
}

// A number followed by nothing or one of the suffixes (either case); the value
// in the unit of factor, times the suffix's factor.
std::optional<double> numberWithUnits(std::string_view text, double factor,
                                      std::initializer_list<std::pair<char, double>> units) {
    std::string_view rest;
    const std::optional<Decimal> number = leadingNumber(text, rest);
    if (!number)
        return std::nullopt;
    // Hundreds of digits overflow to infinity (or, on both sides of the point, to
    // not a number), which no row's value could be compared with.
    auto finite = [](double value) {
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    if (rest.empty())
        return finite(number->times(factor));
    if (rest.size() == 1)
        for (const auto& [suffix, times] : units)
            if (smallLetter(rest[0]) == suffix)
                return finite(number->times(factor * times));
    return std::nullopt;
}

std::optional<double> plainNumber(std::string_view text) {
    return numberWithUnits(text, 1.0, {});
}

std::optional<double> hertz(std::string_view text) {
    return numberWithUnits(text, 1.0, {{'k', 1000.0}});
}

std::optional<double> bytes(std::string_view text) {
    return numberWithUnits(text, 1.0, {{'k', 1024.0}, {'m', 1024.0 * 1024.0}});
}

std::optional<double> milliseconds(std::string_view seconds) {
    return numberWithUnits(seconds, 1000.0, {});
}

std::optional<double> channelCount(std::string_view text) {
    std::string word(text);
    std::transform(word.begin(), word.end(), word.begin(), smallLetter);
    if (word == "mono")
        return 1.0;
    if (word == "stereo")
        return 2.0;
    return plainNumber(text);
}

// A number with an optional sign, such as a level in dB.
std::optional<double> signedNumber(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::optional<double> value = plainNumber(negative ? text.substr(1) : text);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

const SampleRecord& entryOf(const FilterSubject& subject) {
    return subject.entry;
}

// The facts of a decoded sound, or nullptr.
const RowFacts* decodedFacts(const FilterSubject& subject) {
    const RowFacts* facts = subject.facts();
    return facts && facts->decoded ? facts : nullptr;
}

const std::array<FilterField, 16> fields = {{
    {"name", FilterField::Kind::Text,
     [](const FilterSubject& s) { return entryOf(s).fileName.view(); }},
    {"path", FilterField::Kind::Text,
     [](const FilterSubject& s) { return entryOf(s).folderPath.view(); }},
    {.name = "desc",
     .kind = FilterField::Kind::Text,
     .text = [](const FilterSubject& s) { return s.description->view(); },
     .ofRow = true},
    {"medium", FilterField::Kind::WholeText,
     [](const FilterSubject& s) { return entryOf(s).medium.view(); }},
    {"rate", FilterField::Kind::Number, nullptr,
     [](const FilterSubject& s) { return std::optional<double>(entryOf(s).sampleRate); }, hertz,
     "a frequency in Hz such as 44100 or 44.1k"},
    {"bits", FilterField::Kind::Number, nullptr,
     [](const FilterSubject& s) { return std::optional<double>(entryOf(s).bitsPerSample); },
     plainNumber, "a number of bits such as 16 or 24"},
    {"ch", FilterField::Kind::Number, nullptr,
     [](const FilterSubject& s) { return std::optional<double>(entryOf(s).channels); },
     channelCount, "mono, stereo or a number of channels"},
    {"len", FilterField::Kind::Number, nullptr,
     [](const FilterSubject& s) { return std::optional<double>(entryOf(s).durationMs); },
     milliseconds, "a time in seconds such as 1 or 10.5"},
    {"size", FilterField::Kind::Number, nullptr,
     [](const FilterSubject& s) { return std::optional<double>(entryOf(s).sizeBytes); }, bytes,
     "a size in bytes such as 5000, 64k or 1.5m"},
    {.name = "lufs",
     .kind = FilterField::Kind::Number,
     .number = [](const FilterSubject& s) -> std::optional<double> {
         const RowFacts* f = decodedFacts(s);
         return f ? std::optional<double>(f->loudnessLufs) : std::nullopt;
     },
     .parseValue = signedNumber,
     .valueHint = "a loudness in LUFS such as -23 or -14.5",
     .ofFacts = true},
    {.name = "peak",
     .kind = FilterField::Kind::Number,
     .number = [](const FilterSubject& s) -> std::optional<double> {
         const RowFacts* f = decodedFacts(s);
         return f ? std::optional<double>(f->peakDb) : std::nullopt;
     },
     .parseValue = signedNumber,
     .valueHint = "a level in dBFS such as -1 or -0.5",
     .ofFacts = true},
    {.name = "tempo",
     .kind = FilterField::Kind::Number,
     .number = [](const FilterSubject& s) -> std::optional<double> {
         const RowFacts* f = decodedFacts(s);
         return f && f->tempo > 0 ? std::optional<double>(f->tempo) : std::nullopt;
     },
     .parseValue = plainNumber,
     .valueHint = "a tempo in beats per minute such as 120",
     .ofFacts = true},
    {.name = "key",
     .kind = FilterField::Kind::Note,
     .valueHint = "a note such as C, C#, Db or A3, or a MIDI note number",
     .note =
         [](const FilterSubject& s) {
             const RowFacts* f = decodedFacts(s);
             return f ? f->key : -1;
         },
     .ofFacts = true},
    {.name = "loop",
     .kind = FilterField::Kind::Flag,
     .valueHint = "yes or no",
     .flag = [](const FilterSubject& s) -> std::optional<bool> {
         const RowFacts* f = decodedFacts(s);
         return f ? std::optional<bool>(f->loop == RowFacts::Loop::Loop) : std::nullopt;
     },
     .ofFacts = true},
    {.name = "dup",
     .kind = FilterField::Kind::Flag,
     .valueHint = "yes or no",
     .flag = [](const FilterSubject& s) -> std::optional<bool> {
         const RowFacts* f = decodedFacts(s);
         return f ? std::optional<bool>(f->duplicate) : std::nullopt;
     },
     .ofFacts = true},
    {.name = "meta",
     .kind = FilterField::Kind::Texts,
     .texts =
         [](const FilterSubject& s) {
             const RowFacts* f = decodedFacts(s);
             return f ? f->embeddedTexts() : std::span<const std::string_view>{};
         },
     .ofFacts = true},
}};

const FilterField* fieldNamed(std::string_view name) {
    for (const FilterField& field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

// One term as typed: an optional leading "-", then everything up to the next blank,
// where a double quote starts a text that runs to the next one (or the end of the
// query), blanks included. The quotes are not part of the text.
struct TypedTerm {
    std::string_view source;
    bool negated = false;
    std::string text;
    // Where a field's name ends in text: the first colon, when only letters
    // without quotes stand before it.
    std::size_t colon = std::string::npos;
};

TypedTerm nextTerm(std::string_view query, std::size_t& at) {
    TypedTerm term;
    const std::size_t start = at;
    if (at < query.size() && query[at] == '-') {
        term.negated = true;
        ++at;
    }
    bool lettersOnly = true;
    while (at < query.size() && !isBlank(query[at])) {
        const char c = query[at++];
        if (c == '"') {
            const std::size_t close = query.find('"', at);
            const std::size_t end = close == std::string_view::npos ? query.size() : close;
            term.text.append(query.substr(at, end - at));
            at = close == std::string_view::npos ? end : end + 1;
            lettersOnly = false;
            continue;
        }
        if (c == ':' && lettersOnly && term.colon == std::string::npos && !term.text.empty())
            term.colon = term.text.size();
        else if (!isAsciiLetter(c))
            lettersOnly = false;
        term.text.push_back(c);
    }
    term.source = query.substr(start, at - start);
    return term;
}

std::string fieldList() {
    std::string list;
    for (const FilterField& field : fields) {
        if (!list.empty())
            list += ' ';
        list += field.name;
        list += ':';
    }
    return list;
}

std::optional<NumberTest> numberTest(const FilterField& field, std::string_view value,
                                     std::string& reason) {
    using Kind = NumberTest::Kind;
    reason = std::string(field.name) + ": needs " + std::string(field.valueHint) +
             ", or <N, <=N, >N, >=N or a range A-B";
    constexpr std::array<std::pair<std::string_view, Kind>, 4> bounds = {{
        {"<=", Kind::LessOrEqual},
        {">=", Kind::GreaterOrEqual},
        {"<", Kind::Less},
        {">", Kind::Greater},
    }};
    for (const auto& [sign, kind] : bounds) {
        if (value.starts_with(sign)) {
            const std::optional<double> bound = field.parseValue(value.substr(sign.size()));
            if (!bound)
                return std::nullopt;
            return NumberTest{kind, *bound, *bound};
        }
    }
    // A range's dash follows its first value, which may have a sign of its own.
    if (const std::size_t dash = value.find('-', 1); dash != std::string_view::npos) {
        const std::string_view from = value.substr(0, dash), to = value.substr(dash + 1);
        const std::optional<double> low = field.parseValue(from), high = field.parseValue(to);
        if (!low || !high)
            return std::nullopt;
        if (*low > *high) {
            reason = "the range runs backwards: " + std::string(from) + " is above " +
                     std::string(to) + "; write the smaller end first";
            return std::nullopt;
        }
        return NumberTest{Kind::Range, *low, *high};
    }
    const std::optional<double> exact = field.parseValue(value);
    if (!exact)
        return std::nullopt;
    return NumberTest{Kind::Equal, *exact, *exact};
}

// The values of a test as an interval, each end open or closed.
struct Interval {
    double low, high;
    bool lowOpen, highOpen;
};

Interval intervalOf(const NumberTest& test) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    using Kind = NumberTest::Kind;
    switch (test.kind) {
    case Kind::Equal:
        return {test.low, test.low, false, false};
    case Kind::Less:
        return {-infinity, test.low, true, true};
    case Kind::LessOrEqual:
        return {-infinity, test.low, true, false};
    case Kind::Greater:
        return {test.low, infinity, true, true};
    case Kind::GreaterOrEqual:
        return {test.low, infinity, false, true};
    case Kind::Range:
        break;
    }
    return {test.low, test.high, false, false};
}

bool contains(const std::string& outer, const std::string& inner) {
    return outer.find(inner) != std::string::npos;
}

// True when a row for which term holds always has earlier hold as well.
bool implies(const FilterTerm& term, const FilterTerm& earlier) {
    if (term.negated != earlier.negated || term.field != earlier.field)
        return false;
    const bool number = term.field && term.field->kind == FilterField::Kind::Number;
    if (number)
        return term.negated ? earlier.number.within(term.number)
                            : term.number.within(earlier.number);
    if (term.field && term.field->kind == FilterField::Kind::WholeText)
        return term.text.folded() == earlier.text.folded();
    if (term.field && term.field->kind == FilterField::Kind::Note)
        return term.note == earlier.note && term.noteOctave == earlier.noteOctave;
    if (term.field && term.field->kind == FilterField::Kind::Flag)
        return term.flag == earlier.flag;
    // A text found holds every part of itself; a text missing misses every longer one.
    return term.negated ? contains(earlier.text.folded(), term.text.folded())
                        : contains(term.text.folded(), earlier.text.folded());
}

// A value as a field's term takes it: the field's own printing, or a decimal
// number in the field's written unit that reads back as exactly this value: the
// shortest one that gives the value in that unit, else the one with the fewest
// decimals.
std::string valueText(const FilterField& field, double value) {
    if (field.printValue)
        return field.printValue(value);
    const std::optional<double> one = field.parseValue("1");
    const double unit = one && *one > 0 ? *one : 1.0;
    std::array<char, 512> buffer;
    auto written = [&](std::to_chars_result result) {
        std::string text(buffer.data(), result.ptr);
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0')
                text.pop_back();
            if (text.back() == '.')
                text.pop_back();
        }
        return text;
    };
    char* const end = buffer.data() + buffer.size();
    const std::string shortest =
        written(std::to_chars(buffer.data(), end, value / unit, std::chars_format::fixed));
    if (field.parseValue(shortest) == value)
        return shortest;
    for (int decimals = 0; decimals <= 24; ++decimals) {
        const std::string text = written(
            std::to_chars(buffer.data(), end, value / unit, std::chars_format::fixed, decimals));
        if (field.parseValue(text) == value)
            return text;
    }
    return shortest;
}

std::string termText(const FilterTerm& term) {
    std::string text = term.negated ? "-" : "";
    if (term.field) {
        text += term.field->name;
        text += ':';
    }
    if (term.field && term.field->kind == FilterField::Kind::Note) {
        static constexpr const char* pitches[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                  "F#", "G",  "G#", "A",  "A#", "B"};
        // A note of any octave by its name, one note by its MIDI number.
        return text +
               (term.noteOctave ? std::to_string(term.note) : std::string(pitches[term.note % 12]));
    }
    if (term.field && term.field->kind == FilterField::Kind::Flag)
        return text + (term.flag ? "yes" : "no");
    if (!term.field || term.field->kind != FilterField::Kind::Number)
        return text + '"' + term.text.folded() + '"';
    using Kind = NumberTest::Kind;
    const NumberTest& test = term.number;
    switch (test.kind) {
    case Kind::Equal:
        break;
    case Kind::Less:
        text += '<';
        break;
    case Kind::LessOrEqual:
        text += "<=";
        break;
    case Kind::Greater:
        text += '>';
        break;
    case Kind::GreaterOrEqual:
        text += ">=";
        break;
    case Kind::Range:
        return text + valueText(*term.field, test.low) + '-' + valueText(*term.field, test.high);
    }
    return text + valueText(*term.field, test.low);
}

} // namespace

std::span<const FilterField> filterFields() {
    return fields;
}

FoldedText::FoldedText(std::string_view text) {
    foldRowLetters(text, folded_);
    ascii_ = !hasNonAscii(folded_);
}

bool FoldedText::foundIn(std::string_view text, std::string& scratch) const {
    if (folded_.empty())
        return true;
    // An ASCII text folds to itself with small letters, and a run of ASCII bytes
    // stays a run when folded: where the bytes hold the text, the folded text
    // does. Anything beyond ASCII may fold to letters of ASCII ("É" to "e"), so a
    // text that holds such bytes and not the bytes looked for is folded first.
    if (ascii_) {
        const AsciiSweep sweep = sweepFoldedAscii(text, folded_);
        if (sweep.found || !sweep.beyondAscii)
            return sweep.found;
    } else if (!hasNonAscii(text)) {
        return false;
    }
    foldRowLetters(text, scratch);
    return scratch.find(folded_) != std::string::npos;
}

bool FoldedText::isWhole(std::string_view text, std::string& scratch) const {
    foldRowLetters(text, scratch);
    return scratch == folded_;
}

bool NumberTest::holds(double value) const {
    switch (kind) {
    case Kind::Equal:
        return value == low;
    case Kind::Less:
        return value < low;
    case Kind::LessOrEqual:
        return value <= low;
    case Kind::Greater:
        return value > low;
    case Kind::GreaterOrEqual:
        return value >= low;
    case Kind::Range:
        break;
    }
    return value >= low && value <= high;
}

bool NumberTest::within(const NumberTest& other) const {
    const Interval inner = intervalOf(*this), outer = intervalOf(other);
    const bool lowInside =
        inner.low > outer.low || (inner.low == outer.low && (inner.lowOpen || !outer.lowOpen));
    const bool highInside = inner.high < outer.high ||
                            (inner.high == outer.high && (inner.highOpen || !outer.highOpen));
    return lowInside && highInside;
}

std::string FilterError::message() const {
    constexpr std::size_t longest = 60;
    std::string shown = term;
    if (shown.size() > longest) {
        std::size_t cut = longest;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xc0) == 0x80)
            --cut;
        shown = shown.substr(0, cut) + "...";
    }
    return "Bad filter term \"" + shown + "\": " + reason;
}

std::variant<FilterQuery, FilterError> FilterQuery::parse(std::string_view query) {
    FilterQuery result;
    std::size_t at = 0;
    for (;;) {
        while (at < query.size() && isBlank(query[at]))
            ++at;
        if (at >= query.size())
            break;
        TypedTerm typed = nextTerm(query, at);
        FilterTerm term;
        term.source = std::string(typed.source);
        term.negated = typed.negated;
        std::string_view value = typed.text;
        if (typed.colon != std::string::npos) {
            std::string name = typed.text.substr(0, typed.colon);
            std::transform(name.begin(), name.end(), name.begin(), smallLetter);
            term.field = fieldNamed(name);
            if (!term.field)
                return FilterError{term.source, "there is no field " + name + ": (the fields are " +
                                                    fieldList() + ")"};
            value.remove_prefix(typed.colon + 1);
        }
        const FilterField::Kind kind = term.field ? term.field->kind : FilterField::Kind::Text;
        if (kind == FilterField::Kind::Note || kind == FilterField::Kind::Flag) {
            if (kind == FilterField::Kind::Note) {
                term.note = parseNote(value, term.noteOctave);
            } else {
                std::string word(value);
                std::transform(word.begin(), word.end(), word.begin(), smallLetter);
                term.flag = word == "yes";
                term.note = word == "yes" || word == "no" ? 0 : -1;
            }
            if (term.note < 0)
                return FilterError{term.source, std::string(term.field->name) + ": needs " +
                                                    std::string(term.field->valueHint)};
        } else if (kind == FilterField::Kind::Number) {
            std::string reason;
            const std::optional<NumberTest> test = numberTest(*term.field, value, reason);
            if (!test)
                return FilterError{term.source, reason};
            term.number = *test;
        } else {
            term.text = FoldedText(value);
            if (term.text.empty())
                continue;
        }
        result.terms_.push_back(std::move(term));
    }
    return result;
}

std::optional<std::string> queryWithMedium(std::string_view query,
                                           std::optional<std::string_view> medium) {
    std::string mediumTerm;
    if (medium) {
        if (medium->empty() || medium->find('"') != std::string_view::npos)
            return std::nullopt;
        const bool blanks = std::any_of(medium->begin(), medium->end(), isBlank);
        mediumTerm = "medium:" + std::string(blanks ? "\"" : "") + std::string(*medium) +
                     (blanks ? "\"" : "");
    }
    std::string result;
    if (auto parsed = FilterQuery::parse(query); auto* good = std::get_if<FilterQuery>(&parsed))
        for (const FilterTerm& term : good->terms()) {
            if (term.field && term.field->name == "medium")
                continue;
            result += term.source;
            result += ' ';
        }
    result += mediumTerm;
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

bool FilterQuery::narrows(const FilterQuery& previous) const {
    return std::all_of(
        previous.terms_.begin(), previous.terms_.end(), [this](const FilterTerm& earlier) {
            return std::any_of(terms_.begin(), terms_.end(), [&earlier](const FilterTerm& term) {
                return implies(term, earlier);
            });
        });
}

std::string FilterQuery::text() const {
    std::string text;
    for (const FilterTerm& term : terms_) {
        if (!text.empty())
            text += ' ';
        text += termText(term);
    }
    return text;
}

// The answers for folders and media that many rows share (the folder of thousands
// of rows is one block of storage, a short medium such as "HDD" is its own key), so
// that such a text is searched once per term.
struct FilterMatcher::SharedAnswers {
    struct Slot {
        std::uintptr_t key = 0;
        bool found = false;
    };
    std::array<Slot, 16384> slots{};

    // The slots start empty: the key of an empty text, which holds no word.
    bool found(const SharedText& where, const FoldedText& text, std::string& scratch) {
        const std::uintptr_t key = where.storageKey();
        Slot& slot = slots[(key >> 4 ^ key) % slots.size()];
        if (slot.key != key)
            slot = {key, text.foundIn(where, scratch)};
        return slot.found;
    }
};

namespace {
// Words beyond these are looked for in folders without remembered answers: the
// answers cost 256 KiB a word.
constexpr std::size_t remembered = 8;
} // namespace

FilterMatcher::FilterMatcher(const FilterQuery& query, const RowFactsSource* facts)
    : facts_(facts && facts->anyFacts() ? facts : nullptr) {
    // Facts cost a look-up, done once a row has passed the other terms.
    auto cost = [](const FilterTerm& term) {
        if (!term.field)
            return 2;
        if (term.field->ofFacts)
            return 3;
        return term.field->kind == FilterField::Kind::Number ? 0 : 1;
    };
    for (const FilterTerm& term : query.terms()) {
        SharedAnswers* folders = nullptr;
        if (!term.field && answers_.size() < remembered) {
            answers_.push_back(std::make_unique<SharedAnswers>());
            folders = answers_.back().get();
        }
        // A word is looked for in the Description too, which is the row's.
        std::uint8_t rowBit = 0;
        if (!term.field || term.field->ofRow) {
            ++rowSteps_;
            rowBit = rowSteps_ < 8 ? static_cast<std::uint8_t>(1u << rowSteps_) : 0;
        }
        steps_.push_back({&term, folders, rowBit});
        if (!term.negated)
            foundRowBits_ |= rowBit;
    }
    std::stable_sort(steps_.begin(), steps_.end(), [&cost](const Step& a, const Step& b) {
        return cost(*a.term) < cost(*b.term);
    });
}

FilterMatcher::~FilterMatcher() = default;

bool FilterMatcher::matches(const Row& row) {
    const FilterSubject subject{row.entry(), &row.description(), facts_, &factsScratch_};
    for (const Step& step : steps_)
        if (holds(step, subject) == step.term->negated)
            return false;
    return true;
}

bool FilterMatcher::answersByEntry(const FilterQuery& query) {
    return std::count_if(query.terms().begin(), query.terms().end(), [](const FilterTerm& term) {
               return !term.field || term.field->ofRow;
           }) < 8;
}

std::uint8_t FilterMatcher::entryAnswer(const SampleRecord& entry) {
    const FilterSubject subject{entry, nullptr, facts_, &factsScratch_};
    std::uint8_t pending = 0;
    for (const Step& step : steps_) {
        if (step.rowBit == 0) {
            if (holds(step, subject) == step.term->negated)
                return 0;
        } else if (step.term->field || !wordFoundInEntry(step, subject)) {
            // Only the Description can tell.
            pending |= step.rowBit;
        } else if (step.term->negated) {
            return 0;
        }
    }
    return pending | 1u;
}

bool FilterMatcher::rowAnswer(const Row& row, std::uint8_t answer) {
    if (answer <= 1)
        return answer == 1;
    // No text is found in an empty Description (a term of an empty text says
    // nothing and is not kept): only the negated terms hold.
    if (row.description().empty())
        return (answer & foundRowBits_) == 0;
    const FilterSubject subject{row.entry(), &row.description(), facts_, &factsScratch_};
    for (const Step& step : steps_) {
        if ((answer & step.rowBit) == 0)
            continue;
        const bool found = step.term->field ? holds(step, subject)
                                            : step.term->text.foundIn(row.description(), scratch_);
        if (found == step.term->negated)
            return false;
    }
    return true;
}

bool FilterMatcher::holds(const Step& step, const FilterSubject& subject) {
    const FilterTerm& term = *step.term;
    if (!term.field)
        return wordFoundIn(step, subject);
    switch (term.field->kind) {
    case FilterField::Kind::Text:
        return term.text.foundIn(term.field->text(subject), scratch_);
    case FilterField::Kind::WholeText:
        return term.text.isWhole(term.field->text(subject), scratch_);
    case FilterField::Kind::Note: {
        const int note = term.field->note(subject);
        return note >= 0 && (term.noteOctave ? note == term.note : note % 12 == term.note);
    }
    case FilterField::Kind::Flag: {
        const std::optional<bool> flag = term.field->flag(subject);
        return flag && *flag == term.flag;
    }
    case FilterField::Kind::Texts:
        for (const std::string_view text : term.field->texts(subject))
            if (term.text.foundIn(text, scratch_))
                return true;
        return false;
    case FilterField::Kind::Number:
        break;
    }
    const std::optional<double> value = term.field->number(subject);
    return value && term.number.holds(*value);
}

bool FilterMatcher::wordFoundIn(const Step& step, const FilterSubject& subject) {
    return step.term->text.foundIn(*subject.description, scratch_) ||
           wordFoundInEntry(step, subject);
}

// The word in any text of the entry, or in those embedded in its sound.
bool FilterMatcher::wordFoundInEntry(const Step& step, const FilterSubject& subject) {
    const FoldedText& text = step.term->text;
    const SampleRecord& entry = subject.entry;
    // The folder and the medium first: their answers are mostly remembered, and a
    // word found there saves reading the name.
    if (!step.folders) {
        if (text.foundIn(entry.medium, scratch_) || text.foundIn(entry.folderPath, scratch_))
            return true;
    } else if (step.folders->found(entry.medium, text, scratch_) ||
               step.folders->found(entry.folderPath, text, scratch_)) {
        return true;
    }
    if (text.foundIn(entry.fileName, scratch_))
        return true;
    // Then the texts embedded in the sound.
    if (const RowFacts* facts = subject.facts())
        for (const std::string_view embedded : facts->embeddedTexts())
            if (text.foundIn(embedded, scratch_))
                return true;
    return false;
}

} // namespace kalvendo
