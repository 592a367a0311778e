#pragma once

#include "core/row_facts.h"
#include "core/row_texts.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kalvendo {

// What a filter term looks at: one row of the list (its entry, and the Description
// cell that is the row's own), and the facts of its sound, looked up once the
// first term asks for them.
struct FilterSubject {
    const SampleRecord& entry;
    // The row's description; nullptr in a pass over the entries alone, which asks
    // no term that reads it.
    const SharedText* description = nullptr;
    const RowFactsSource* source = nullptr;
    RowFacts* scratch = nullptr;    // where the facts looked up are kept
    mutable signed char looked = 0; // 0: not yet, 1: found, -1: none

    // The facts of the row's sound; nullptr when it has none.
    const RowFacts* facts() const {
        if (looked == 0)
            looked = source && scratch && source->factsOf(entry, *scratch) ? 1 : -1;
        return looked > 0 ? scratch : nullptr;
    }
};

// A text looked for, with its letters folded as the row order folds them.
class FoldedText {
  public:
    FoldedText() = default;
    explicit FoldedText(std::string_view text);
    bool empty() const { return folded_.empty(); }
    const std::string& folded() const { return folded_; }
    // True when text holds this one (always for an empty one); scratch is reused
    // between calls.
    bool foundIn(std::string_view text, std::string& scratch) const;
    // True when text, folded, is this one.
    bool isWhole(std::string_view text, std::string& scratch) const;

  private:
    std::string folded_;
    bool ascii_ = true;
};

// A number field's test: a value, a bound or an inclusive range, in the field's unit.
struct NumberTest {
    enum class Kind { Equal, Less, LessOrEqual, Greater, GreaterOrEqual, Range };
    Kind kind = Kind::Equal;
    double low = 0, high = 0; // Equal, Range, the bounds: low; Range: high too

    bool holds(double value) const;
    // True when every value that holds here holds for other too.
    bool within(const NumberTest& other) const;
    friend bool operator==(const NumberTest&, const NumberTest&) = default;
};

// One field of the query language, such as name: or rate:. Adding a field is adding
// one of these to the table (filterFields).
struct FilterField {
    enum class Kind {
        Text,      // the text holds the term's text
        WholeText, // the text, folded, is the term's text
        Number,    // the number passes the term's test
        Note,      // the note is the term's note (any octave when it names none)
        Flag,      // the answer is the term's yes or no
        Texts,     // one of the texts holds the term's text
    };
    std::string_view name; // without the colon, in small letters
    Kind kind;
    // Text fields.
    std::string_view (*text)(const FilterSubject&) = nullptr;
    // Number fields: the row's value (none: the term does not hold), and one value
    // as written in a term, in the same unit (none: not a value of this field).
    std::optional<double> (*number)(const FilterSubject&) = nullptr;
    std::optional<double> (*parseValue)(std::string_view) = nullptr;
    // What a value looks like, for the message about a wrong one.
    std::string_view valueHint = {};
    // One value written as a term takes it (none: as a decimal number in the unit
    // that parseValue gives "1" in, such as seconds for len:).
    std::string (*printValue)(double) = nullptr;
    // Note fields: the MIDI note number, -1 for none (the term does not hold).
    int (*note)(const FilterSubject&) = nullptr;
    // Flag fields: yes or no, none when the row cannot say (the term does not hold).
    std::optional<bool> (*flag)(const FilterSubject&) = nullptr;
    // Texts fields.
    std::span<const std::string_view> (*texts)(const FilterSubject&) = nullptr;
    // The field asks for the facts of the row's sound, which costs a look-up.
    bool ofFacts = false;
    // The field reads the row's own Description cell, not only its entry.
    bool ofRow = false;
};

// The fields, in the order the help names them.
std::span<const FilterField> filterFields();

// One term of a query: a text looked for in the word fields, or a field's test.
struct FilterTerm {
    std::string source; // as typed, for messages
    bool negated = false;
    const FilterField* field = nullptr; // nullptr: a word, looked for in every text field
    FoldedText text;
    NumberTest number;
    int note = -1;           // Note fields: a pitch class 0 to 11, or a MIDI number
    bool noteOctave = false; // the note names its octave: the MIDI number
    bool flag = false;       // Flag fields: yes
};

// A term that could not be read: the term as typed and why.
struct FilterError {
    std::string term;
    std::string reason;
    // One line for the user, naming the term (a very long one shortened).
    std::string message() const;
};

// A parsed query: terms separated by blanks, all of which must hold. A term that
// says nothing (a lone "-", an empty text) is passed over.
class FilterQuery {
  public:
    FilterQuery() = default;
    static std::variant<FilterQuery, FilterError> parse(std::string_view query);

    bool empty() const { return terms_.empty(); }
    const std::vector<FilterTerm>& terms() const { return terms_; }
    // True when every row that this query lets through, previous lets through too:
    // this query's rows can be looked for among previous's.
    bool narrows(const FilterQuery& previous) const;
    // The query written out again from its terms, texts folded and in quotes:
    // parsing it gives the same terms, which let the same rows through.
    std::string text() const;

  private:
    std::vector<FilterTerm> terms_;
};

// query with its medium: terms (negated ones too) replaced by one naming medium at
// its end, or only left out when medium is none; the other terms stay as typed. A
// query that does not read is replaced whole. Nothing when medium cannot be named by
// a term: an empty one, or one that holds a double quote.
std::optional<std::string> queryWithMedium(std::string_view query,
                                           std::optional<std::string_view> medium);

// Tells whether rows match a query. It keeps buffers and answers for texts that
// rows share, so each thread has its own. Words are also looked for in the texts
// embedded in the sounds, and fields of facts find them, in facts; without facts
// no row has any.
class FilterMatcher {
  public:
    explicit FilterMatcher(const FilterQuery& query, const RowFactsSource* facts = nullptr);
    FilterMatcher(const FilterMatcher&) = delete;
    FilterMatcher& operator=(const FilterMatcher&) = delete;
    ~FilterMatcher();
    bool matches(const Row& row);

    // The same answer in two steps, for a pass over the entries in the order of
    // memory and then one over the rows: entryAnswer, from the entry alone, is 0
    // when the row cannot match, 1 when it matches, and else what rowAnswer needs
    // to decide from the row's own Description. Only for a query that
    // answersByEntry (one with at most seven terms that read the Description).
    static bool answersByEntry(const FilterQuery& query);
    std::uint8_t entryAnswer(const SampleRecord& entry);
    bool rowAnswer(const Row& row, std::uint8_t answer);

  private:
    struct SharedAnswers;
    struct Step {
        const FilterTerm* term;
        SharedAnswers* folders; // what the word was found in, or nullptr
        std::uint8_t rowBit;    // the step reads the Description: its bit, else 0
    };
    bool holds(const Step& step, const FilterSubject& subject);
    bool wordFoundIn(const Step& step, const FilterSubject& subject);
    bool wordFoundInEntry(const Step& step, const FilterSubject& subject);

    std::vector<Step> steps_; // the cheap tests first
    int rowSteps_ = 0;
    std::uint8_t foundRowBits_ = 0; // the bits of the steps that need their text found
    std::vector<std::unique_ptr<SharedAnswers>> answers_;
    std::string scratch_;
    const RowFactsSource* facts_ = nullptr;
    RowFacts factsScratch_;
};

} // namespace kalvendo
