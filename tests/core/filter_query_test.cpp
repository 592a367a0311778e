/*
 * Tests a text query that picks sample rows, from parsing to matching and printing back.
 * FilterQuery::parse gives either a query or a FilterError, and a FilterMatcher made from the
 * query answers for one row at a time, asking a RowFactsSource for what is known of the sound. The
 * fixture turns seven fixed samples into rows, and matching() sums up a query's result as a short
 * list of names. Other tests ask whether one query narrows another, parse what text() printed, or
 * go through the whole table from filterFields().
 */
#include "core/filter_query.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kalvendo {
namespace {

struct Sample {
    const char *name, *folder, *medium;
    std::int32_t size, durationMs, channels, rate, bits;
    const char* description;
};

// A small catalogue; each row is named in the cases by its first letters.
const Sample samples[] = {
    {"\xC3\x89"
     "clat 01.wav",
     "/s/fx", "HDD", 5000, 450, 1, 44100, 16, ""}, // Éclat
    {"Stra\xC3\x9F"
     "e.aif",
     "/s/field", "CD Vol 1", 2000000, 12500, 2, 48000, 24, "street noise"}, // Straße
    {"kick 808.wav", "/s/Drums", "HDD", 65536, 999, 1, 44100, 24, "punchy"},
    {"Kick10.wav", "/s/Drums", "HDD", 70000, 1005, 2, 96000, 16, ""},
    {"snare.wav", "/s/Drums/Snares", "HDD", 1536, 1000, 1, 22050, 8, "kick-free"},
    {"loop two words.wav", "/s/Loops", "Medium X", 1048576, 10500, 2, 44100, 16, "two words"},
    {"pad.wav", "/s/pads", "HDD", 5000000, 5000, 4, 44100, 32, "wide, 4 channels"},
};

class FilterQueryTest : public ::testing::Test {
  protected:
    FilterQueryTest() {
        for (const Sample& s : samples) {
            SampleRecord record;
            record.fileName = s.name;
            record.folderPath = s.folder;
            record.medium = s.medium;
            record.sizeBytes = s.size;
            record.durationMs = s.durationMs;
            record.channels = s.channels;
            record.sampleRate = s.rate;
            record.bitsPerSample = s.bits;
            record.description = s.description;
            // record ends with each turn of the loop while the row is used much later, so the row
            // must not depend on it.
            rows.push_back(Row::ofCopy(record, true, KilobyteRounding::Truncated));
        }
    }

    // The names of the matching rows, by their first three bytes, comma-separated.
    std::string matching(std::string_view query) {
        auto parsed = FilterQuery::parse(query);
        // An error comes back as text, so a case that expects names fails with the reason in view,
        // and tests of wrong values can search it.
        if (auto* error = std::get_if<FilterError>(&parsed))
            return "error: " + error->message();
        FilterMatcher matcher(std::get<FilterQuery>(parsed));
        std::string names;
        for (const Row& row : rows) {
            if (!matcher.matches(row))
                continue;
            if (!names.empty())
                names += ",";
            // Three bytes, not three characters: É takes two bytes, so that row is Éc. Case is
            // kept, which tells kick 808 (kic) from Kick10 (Kic).
            names += row.name().view().substr(0, 3);
        }
        return names;
    }

    std::vector<Row> rows;
};

// The literal is split because a hex escape takes in each hex digit after it, and c is one.
const std::string all = "\xC3\x89"
                        "c,Str,kic,Kic,sna,loo,pad";

TEST_F(FilterQueryTest, TermsFindTheRowsThatHoldThemAll) {
    // Units are worked out before comparing: k is 1000 for rate, so 44.1k is 44100, but 1024 for
    // size, so 1.5k is 1536 bytes, the size of snare.wav. len is in seconds and the rows in
    // milliseconds: len:1-5 takes in 1000, 1005 and 5000 but not 999. A term with nothing to look
    // for, such as a lone minus, a pair of quotes or name: without a value, shuts out no row.
    struct Case {
        std::string query, names;
    } cases[] = {
        {"", all},
        {"   \t ", all},
        {"kick", "kic,Kic,sna"}, // names, and the description of snare
        {"KICK 808", "kic"},
        {"kick -808", "Kic,sna"},
        {"\"kick 808\"", "kic"},
        {"\"kick808\"", ""},
        {"808 kick", "kic"},
        {"08", "kic"}, // digits as written
        {"01", "\xC3\x89"
               "c"},
        {"10", "Kic"},
        {"eclat", "\xC3\x89"
                  "c"},
        {"\xC3\x89"
         "CLAT",
         "\xC3\x89"
         "c"},
        {"e\xCC\x81"
         "clat",
         "\xC3\x89"
         "c"}, // a combining mark
        {"\xC9"
         "clat",
         "\xC3\x89"
         "c"}, // the old code page's byte
        {"strasse", "Str"},
        {"STRA\xC3\x9F"
         "E",
         "Str"},
        {"drums", "kic,Kic,sna"}, // folders
        {"vol", "Str"},           // media
        {"noise", "Str"},         // descriptions
        {"two words", "loo"},
        {"\"two words\"", "loo"},
        {"\"words two\"", ""},
        {"-kick", "\xC3\x89"
                  "c,Str,loo,pad"},
        {"-kick -wav", "Str"},
        {"-\"kick 808\"", "\xC3\x89"
                          "c,Str,Kic,sna,loo,pad"},
        {"zzz", ""},
        {"wav", "\xC3\x89"
                "c,kic,Kic,sna,loo,pad"},
        {"-", all},
        {"\"\"", all},
        {"name:", all},
        {"name:kick", "kic,Kic"},
        {"Name:KICK", "kic,Kic"},
        {"-name:kick", "\xC3\x89"
                       "c,Str,sna,loo,pad"},
        {"desc:kick", "sna"},
        {"desc:\"4 channels\"", "pad"},
        {"path:snares", "sna"},
        {"path:/s/drums", "kic,Kic,sna"},
        {"name:drums", ""},
        {"medium:hdd", "\xC3\x89"
                       "c,kic,Kic,sna,pad"},
        {"medium:cd", ""}, // the whole medium
        {"medium:\"cd vol 1\"", "Str"},
        {"-medium:hdd", "Str,loo"},
        {"rate:44100", "\xC3\x89"
                       "c,kic,loo,pad"},
        {"rate:44.1k", "\xC3\x89"
                       "c,kic,loo,pad"},
        {"rate:44.1K", "\xC3\x89"
                       "c,kic,loo,pad"},
        {"rate:>=48000", "Str,Kic"},
        {"rate:>48k", "Kic"},
        {"rate:<44100", "sna"},
        {"rate:<=44.1k", "\xC3\x89"
                         "c,kic,sna,loo,pad"},
        {"rate:44.1k-48k", "\xC3\x89"
                           "c,Str,kic,loo,pad"},
        {"-rate:44.1k", "Str,Kic,sna"},
        {"bits:24", "Str,kic"},
        {"bits:>16", "Str,kic,pad"},
        {"bits:8-16", "\xC3\x89"
                      "c,Kic,sna,loo"},
        {"ch:mono", "\xC3\x89"
                    "c,kic,sna"},
        {"ch:STEREO", "Str,Kic,loo"},
        {"ch:1", "\xC3\x89"
                 "c,kic,sna"},
        {"ch:4", "pad"},
        {"ch:>stereo", "pad"},
        {"-ch:stereo", "\xC3\x89"
                       "c,kic,sna,pad"},
        {"len:<1", "\xC3\x89"
                   "c,kic"},
        {"len:1", "sna"},
        {"len:1-5", "Kic,sna,pad"}, // both ends included
        {"len:>10.5", "Str"},
        {"len:>=10.5", "Str,loo"},
        {"len:0.999", "kic"},
        {"size:64k", "kic"},
        {"size:65536", "kic"},
        {"size:1.5k", "sna"},
        {"size:1m", "loo"},
        {"SIZE:>=1M", "Str,loo,pad"},
        {"size:<2K", "sna"},
        {"size:1k-5000", "\xC3\x89"
                         "c,sna"},
        {"bits:24 ch:mono len:<1", "kic"}, // 24-bit mono under a second
        {"drums -name:kick", "sna"},
        {"kick rate:44.1k ch:mono", "kic"},
        {std::string("ki\0ck", 5), ""}, // a NUL byte is a character like any other
        {"12:30", ""},                  // a colon after more than letters is text
        {"\"name:kick\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matching(c.query), c.names) << "query: " << c.query;
}

TEST_F(FilterQueryTest, AWrongTermIsAnErrorThatNamesIt) {
    // The term must come back as typed, with its minus sign and capitals, while the reason names
    // the field in lower case: Colour:red gives colour:. Units belong to a field, so m is refused
    // for len and k for bits.
    struct Case {
        std::string query, term, reasonHolds;
    } cases[] = {
        {"foo:bar", "foo:bar", "there is no field foo:"},
        {"kick Colour:red", "Colour:red", "there is no field colour:"},
        {"rate:fast", "rate:fast", "rate: needs a frequency in Hz"},
        {"rate:", "rate:", "rate: needs"},
        {"-rate:", "-rate:", "rate: needs"},
        {"rate:<", "rate:<", "rate: needs"},
        {"rate:-5", "rate:-5", "rate: needs"},
        {"rate:44.1.1k", "rate:44.1.1k", "rate: needs"},
        {"rate:44.1kk", "rate:44.1kk", "rate: needs"},
        {"rate:=44100", "rate:=44100", "rate: needs"},
        {"bits:1k", "bits:1k", "bits: needs a number of bits"},
        {"bits:.", "bits:.", "bits: needs"},
        {"ch:quad", "ch:quad", "ch: needs mono, stereo or a number"},
        {"len:5-1", "len:5-1", "the range runs backwards: 5 is above 1"},
        {"len:1-", "len:1-", "len: needs a time in seconds"},
        {"len:1-2-3", "len:1-2-3", "len: needs"},
        {"len:1m", "len:1m", "len: needs"},
        {"size:12q", "size:12q", "size: needs a size in bytes"},
        {"size:2m-1m", "size:2m-1m", "the range runs backwards: 2m is above 1m"},
        {"kick -len:abc 808", "-len:abc", "len: needs"},
        {"name:x rate:1 bad:", "bad:", "there is no field bad:"},
    };
    for (const Case& c : cases) {
        auto parsed = FilterQuery::parse(c.query);
        ASSERT_TRUE(std::holds_alternative<FilterError>(parsed)) << c.query;
        const FilterError& error = std::get<FilterError>(parsed);
        EXPECT_EQ(error.term, c.term) << c.query;
        EXPECT_NE(error.reason.find(c.reasonHolds), std::string::npos) << error.reason;
        EXPECT_EQ(error.message().find("\"" + c.term + "\""), error.message().find('"'))
            << error.message();
    }
}

// Numbers beyond what a double holds (infinity, or infinity over infinity for
// hundreds of digits on both sides of the point) are no field's values.
TEST(FilterQuery, ANumberTooLargeForADoubleIsAnError) {
    // 309 nines are already above the largest double, about 1.8e308, before the k multiplies. The
    // rate case puts the number at the upper end of a range, which must be tested as well.
    for (const std::string& query : {"size:<" + std::string(400, '9'),
                                     "len:" + std::string(400, '1') + "." + std::string(400, '1'),
                                     "rate:1-" + std::string(309, '9') + "k"}) {
        const auto parsed = FilterQuery::parse(query);
        ASSERT_TRUE(std::holds_alternative<FilterError>(parsed)) << query;
        EXPECT_NE(std::get<FilterError>(parsed).reason.find("needs"), std::string::npos);
    }
}

TEST(FilterQuery, TheMessageShortensAVeryLongTermWithoutCuttingACharacter) {
    // The cut at 60 bytes falls inside the two bytes of the e with its mark.
    const std::string term = "foo:" + std::string(55, 'x') + "\xC3\xA9" + std::string(100000, 'y');
    const auto parsed = FilterQuery::parse("kick " + term);
    const FilterError& error = std::get<FilterError>(parsed);
    EXPECT_EQ(error.term, term);
    const std::string message = error.message();
    EXPECT_LT(message.size(), 300u);
    // foo: and 55 x make 59 bytes, so the é takes bytes 60 and 61. It is dropped whole, and the
    // dots follow the last x.
    EXPECT_NE(message.find(std::string(55, 'x') + "...\""), std::string::npos) << message;
}

TEST(FilterQuery, ManyTermsAllHold) {
    std::string query;
    // Even turns give k0 to k8, which the name holds, and odd turns give -zz1 to -zz9, which it
    // has to be without.
    for (int i = 0; i < 10000; ++i)
        query += (i % 2 ? "-zz" : "k") + std::to_string(i % 10) + " ";
    SampleRecord record;
    record.fileName = "k0 k2 k4 k6 k8.wav";
    const Row row = Row::ofCopy(record, true, KilobyteRounding::Truncated);
    const auto parsed = FilterQuery::parse(query);
    const FilterQuery& filter = std::get<FilterQuery>(parsed);
    EXPECT_EQ(filter.terms().size(), 10000u);
    FilterMatcher matcher(filter);
    EXPECT_TRUE(matcher.matches(row));
    // k1 is nowhere in the row, so one failing term after 10000 that hold must change the answer.
    const auto more = FilterQuery::parse(query + " k1");
    FilterMatcher stricter(std::get<FilterQuery>(more));
    EXPECT_FALSE(stricter.matches(row));
}

TEST_F(FilterQueryTest, AQueryNarrowsAnotherWhenItsRowsAreAmongTheOthers) {
    // A yes means that each row of next is sure to be a row of previous. Text with kick in it also
    // has kic in it, so kick narrows kic; a minus turns this round, and -kic narrows -kick. A
    // range must lie inside the other with both ends: 2-3 is in 1-5, but >2 has no upper end. A
    // medium is compared whole, so hdd does not narrow hd.
    struct Case {
        const char *previous, *next;
        bool narrows;
    } cases[] = {
        {"", "kick", true},
        {"kic", "kick", true},
        {"kick", "kic", false},
        {"kick", "kick 808", true},
        {"kick 808", "kick", false},
        {"kick", "808 KICK", true},
        {"-kick", "-kic", true},
        {"-kic", "-kick", false},
        {"-kick", "kick", false},
        {"kick", "", false},
        {"name:kic", "name:kick", true},
        {"name:kick", "desc:kick", false},
        {"kick", "name:kick", false},
        {"medium:hd", "medium:hdd", false},
        {"medium:hdd", "medium:HDD", true},
        {"rate:>40000", "rate:>=44100", true},
        {"rate:>=44100", "rate:>40000", false},
        {"rate:<=48000", "rate:<48000", true},
        {"rate:<48000", "rate:<=48000", false},
        {"rate:>=44.1k", "rate:>44100", true},
        {"rate:>44100", "rate:>=44100", false},
        {"len:1-5", "len:2-3", true},
        {"len:1-5", "len:1", true},
        {"len:1-5", "len:0-5", false},
        {"len:1-5", "len:>2", false},
        {"len:>2", "len:3-5", true},
        {"-len:2-3", "-len:1-5", true},
        {"-len:1-5", "-len:2-3", false},
        {"bits:24", "bits:24 ch:mono", true},
        {"bits:24", "bits:16", false},
    };
    for (const Case& c : cases) {
        const auto previous = FilterQuery::parse(c.previous), next = FilterQuery::parse(c.next);
        EXPECT_EQ(std::get<FilterQuery>(next).narrows(std::get<FilterQuery>(previous)), c.narrows)
            << c.previous << " -> " << c.next;
        // A no promises nothing about the rows: those of name:kick are all among those of kick,
        // yet narrows says no there. Only a yes can be checked.
        if (!c.narrows)
            continue;
        // The rows of the narrower query are among the others'.
        const std::string wider = matching(c.previous), narrower = matching(c.next);
        std::size_t from = 0;
        while (from < narrower.size()) {
            // For the last name find gives npos, and the huge length that leaves makes substr run
            // to the end. from then lands past the end and the loop stops: with kic,Kic it goes 0,
            // 4, 8.
            const std::string name = narrower.substr(from, narrower.find(',', from) - from);
            EXPECT_NE(wider.find(name), std::string::npos) << c.next << " " << name;
            from += name.size() + 1;
        }
    }
}

// Compares term by term in order. Text counts in its folded form, so KICK and kick are the same,
// while fields are compared by address, which works because terms point into one table.
bool sameTerms(const FilterQuery& a, const FilterQuery& b) {
    if (a.terms().size() != b.terms().size())
        return false;
    for (std::size_t i = 0; i < a.terms().size(); ++i) {
        const FilterTerm &x = a.terms()[i], &y = b.terms()[i];
        if (x.negated != y.negated || x.field != y.field || x.text.folded() != y.text.folded() ||
            !(x.number == y.number) || x.note != y.note || x.noteOctave != y.noteOctave ||
            x.flag != y.flag)
            return false;
    }
    return true;
}

TEST_F(FilterQueryTest, AQueryPrintsBackAsOneWithTheSameTermsAndRows) {
    // The printed form is settled, not as typed: text is folded and quoted, units are worked out
    // (1.5m is 1.5 * 1048576 = 1572864), stereo becomes 2 and db becomes C#. A quoted "name:kick"
    // stays a plain text and must not turn into a field. In lufs:-30--9.5 the first and third
    // minus are signs and the second parts the ends. These numbers print without an exponent,
    // however large or small.
    struct Case {
        std::string query, printed;
    } cases[] = {
        {"", ""},
        {"  Kick   808 ", "\"kick\" \"808\""},
        {"\"two words\" -\"sn\"are", "\"two words\" -\"snare\""},
        {"\"name:kick\" NAME:Kick -path:\"/s/Drums/\"",
         "\"name:kick\" name:\"kick\" -path:\"/s/drums/\""},
        {"medium:hdd desc:\"-free\"", "medium:\"hdd\" desc:\"-free\""},
        {"\xC3\x89"
         "CLAT StraSSe",
         "\"eclat\" \"strasse\""},
        {"rate:44.1k bits:>=24 ch:stereo -ch:<2", "rate:44100 bits:>=24 ch:2 -ch:<2"},
        {"len:<=1.005 len:>0.45 len:0.999", "len:<=1.005 len:>0.45 len:0.999"},
        {"len:10.5-12.5 size:1k-1.5m", "len:10.5-12.5 size:1024-1572864"},
        {"size:>0.1 rate:1.23456789012345678901", "size:>0.1 rate:1.234567890123457"},
        {"size:" + std::string(30, '9'), "size:1000000000000000019884624838656"},
        {"len:<=0." + std::string(40, '0') + "3",
         "len:<=0." + std::string(40, '0') + "30000000000000004"},
        {"len:0.0000000000000000001", "len:0.0000000000000000001"},
        {"lufs:-30--9.5 peak:>-1 tempo:120", "lufs:-30--9.5 peak:>-1 tempo:120"},
        {"key:db KEY:c#4 -key:60 loop:YES dup:no meta:Acme",
         "key:C# key:61 -key:60 loop:yes dup:no meta:\"acme\""},
    };
    for (const Case& c : cases) {
        const auto parsed = FilterQuery::parse(c.query);
        ASSERT_TRUE(std::holds_alternative<FilterQuery>(parsed)) << c.query;
        const FilterQuery& query = std::get<FilterQuery>(parsed);
        EXPECT_EQ(query.text(), c.printed) << c.query;
        const auto again = FilterQuery::parse(query.text());
        ASSERT_TRUE(std::holds_alternative<FilterQuery>(again)) << query.text();
        EXPECT_TRUE(sameTerms(query, std::get<FilterQuery>(again))) << query.text();
        // matching() gives no facts, so the queries with lufs: or key: terms find no rows either
        // way; for them the check of terms above does the work.
        EXPECT_EQ(matching(query.text()), matching(c.query)) << c.query;
    }
}

// Every field prints its terms so that they read back the same, each kind of test.
TEST(FilterQuery, EveryFieldOfTheTablePrintsItsTermsBack) {
    for (const FilterField& field : filterFields()) {
        const std::string name(field.name);
        using Kind = FilterField::Kind;
        // One set of values for each kind of test. The last branch serves the remaining kinds,
        // which hold text, and has a value with a space that only quotes keep in one term.
        const std::vector<std::string> values =
            field.kind == Kind::Number
                ? std::vector<std::string>{"1", "<2", "<=2", ">2", ">=2", "1-2", "0.5"}
            : field.kind == Kind::Note ? std::vector<std::string>{"Ab", "c#", "Db3", "60"}
            : field.kind == Kind::Flag ? std::vector<std::string>{"yes", "NO"}
                                       : std::vector<std::string>{"Ab", "\"a b\""};
        for (const std::string& value : values) {
            const std::string typed = "-" + name + ":" + value;
            const auto parsed = FilterQuery::parse(typed);
            ASSERT_TRUE(std::holds_alternative<FilterQuery>(parsed)) << typed;
            const FilterQuery& query = std::get<FilterQuery>(parsed);
            const std::string printed = query.text();
            EXPECT_TRUE(printed.starts_with("-" + name + ":")) << printed;
            const auto again = FilterQuery::parse(printed);
            ASSERT_TRUE(std::holds_alternative<FilterQuery>(again)) << printed;
            EXPECT_TRUE(sameTerms(query, std::get<FilterQuery>(again))) << typed << " " << printed;
        }
    }
}

TEST(FilterQuery, EveryFieldOfTheTableIsUnderstoodAndAnswers) {
    SampleRecord record;
    record.fileName = "1";
    const Row row = Row::ofCopy(record, true, KilobyteRounding::Truncated);
    using Kind = FilterField::Kind;
    for (const FilterField& field : filterFields()) {
        const bool number = field.kind == Kind::Number;
        // Kind and pointers must fit: a Number field needs both its getter and parseValue, and
        // each pointer tested below is set exactly for the kind or kinds beside it.
        ASSERT_EQ(number, field.number != nullptr && field.parseValue != nullptr) << field.name;
        const bool text = field.kind == Kind::Text || field.kind == Kind::WholeText;
        ASSERT_EQ(text, field.text != nullptr) << field.name;
        ASSERT_EQ(field.kind == Kind::Note, field.note != nullptr) << field.name;
        ASSERT_EQ(field.kind == Kind::Flag, field.flag != nullptr) << field.name;
        ASSERT_EQ(field.kind == Kind::Texts, field.texts != nullptr) << field.name;
        std::string upper(field.name);
        // This shift fits only a to z, so it counts on field names of lower-case letters alone.
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        // 1 is good as a number, a text and a note number; a flag takes only yes or no.
        const auto parsed = FilterQuery::parse(upper + (field.kind == Kind::Flag ? ":yes" : ":1"));
        ASSERT_TRUE(std::holds_alternative<FilterQuery>(parsed)) << field.name;
        const FilterQuery& query = std::get<FilterQuery>(parsed);
        ASSERT_EQ(query.terms().size(), 1u);
        EXPECT_EQ(query.terms()[0].field, &field);
        FilterMatcher(query).matches(row);
    }
}

// Facts of the rows by their names, as the analysis would have found them.
class NamedFacts : public RowFactsSource {
  public:
    std::map<std::string, RowFacts> byName;
    // False leaves facts as they were and means nothing is known of the entry. True can still come
    // with facts that are not decoded, as snare.wav has below.
    bool factsOf(const SampleRecord& entry, RowFacts& facts) const override {
        const auto it = byName.find(entry.fileName.str());
        if (it == byName.end())
            return false;
        facts = it->second;
        return true;
    }
    bool anyFacts() const override { return !byName.empty(); }
};

TEST_F(FilterQueryTest, TermsOfFactsFindTheRowsWhoseSoundsHaveThem) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    NamedFacts facts;
    // Builds the facts of one decoded sound. A key of -1 fits none of the key: cases below, and
    // minus infinity is the level of silence.
    auto put = [&](const char* name, double lufs, double peak, double tempo, int key,
                   RowFacts::Loop loop, bool duplicate, std::vector<std::string_view> texts) {
        RowFacts f;
        f.decoded = true;
        f.loudnessLufs = lufs;
        f.peakDb = peak;
        f.tempo = tempo;
        f.key = key;
        f.loop = loop;
        f.duplicate = duplicate;
        for (const std::string_view text : texts)
            f.texts[f.textCount++] = text;
        f.description = f.textCount > 0 ? f.texts[0] : std::string_view{};
        facts.byName[name] = f;
    };
    using Loop = RowFacts::Loop;
    put("kick 808.wav", -9.5, -0.3, 0, 36, Loop::OneShot, true, {"Punchy Kick", "Acme"});
    put("Kick10.wav", -14.0, -1.0, 0, -1, Loop::Unknown, true, {});
    put("loop two words.wav", -20.25, -6.0, 126.5, 61, Loop::Loop, false,
        {"", "Stra\xC3\x9F"
             "enbahn"});
    put("pad.wav", -inf, -inf, 0, -1, Loop::Unknown, false, {});
    // Sn has facts of a file that could not be decoded; Éc and Str have none.
    facts.byName["snare.wav"] = RowFacts{};

    // key:C takes C in any octave, so 36 fits (36 % 12 = 0), and 61 is C# or Db (61 % 12 = 1).
    // With an octave the number must be the same: Db4 is 61, while C#3 is 49 and finds nothing.
    // loop:NO also takes sounds whose loop is Unknown. A row without decoded facts fails each fact
    // term, so the negated term finds it: -lufs:<-12 gives kic by its -9.5, and Éc, Str and sna
    // for want of facts.
    struct Case {
        std::string query, names;
    } cases[] = {
        {"lufs:<-12", "Kic,loo,pad"}, // silence is quieter than every level
        {"lufs:-20.25", "loo"},
        {"lufs:-15--9", "kic,Kic"},
        {"lufs:>=-14", "kic,Kic"},
        {"-lufs:<-12", "\xC3\x89"
                       "c,Str,kic,sna"},
        {"peak:>-1", "kic"},
        {"peak:<=-1", "Kic,loo,pad"},
        {"tempo:120-130", "loo"},
        {"tempo:>0", "loo"},
        {"key:C", "kic"},
        {"key:c#", "loo"},
        {"key:Db4", "loo"},
        {"key:C#3", ""},
        {"key:36", "kic"},
        {"loop:yes", "loo"},
        {"loop:NO", "kic,Kic,pad"},
        {"dup:yes", "kic,Kic"},
        {"dup:no", "loo,pad"},
        {"-dup:yes", "\xC3\x89"
                     "c,Str,sna,loo,pad"},
        {"meta:acme", "kic"},
        {"meta:strasse", "loo"},
        {"meta:punchy", "kic"},
        {"punchy", "kic"},       // the description and the embedded one
        {"strassenbahn", "loo"}, // bare words find embedded texts
        {"acme kick", "kic"},
        {"dup:yes lufs:<-10 kick", "Kic"},
    };
    for (const Case& c : cases) {
        auto parsed = FilterQuery::parse(c.query);
        ASSERT_TRUE(std::holds_alternative<FilterQuery>(parsed)) << c.query;
        FilterMatcher matcher(std::get<FilterQuery>(parsed), &facts);
        std::string names;
        for (const Row& row : rows)
            if (matcher.matches(row))
                names += (names.empty() ? "" : ",") + std::string(row.name().view().substr(0, 3));
        EXPECT_EQ(names, c.names) << c.query;
    }
    // Without facts no row has any.
    for (const char* query : {"lufs:<0", "loop:no", "meta:acme", "dup:no"})
        EXPECT_EQ(matching(query), "") << query;
}

TEST_F(FilterQueryTest, WrongValuesOfFactsAreErrorsThatSayWhatFits) {
    // A minus is fine for lufs but not for tempo, and -10--20 runs backwards because -20 is the
    // lower number. Each case needs only part of the message, which matching() gives as text.
    const std::pair<std::string, std::string> cases[] = {
        {"key:H", "key: needs a note such as C, C#, Db or A3, or a MIDI note number"},
        {"key:C#99", "key: needs a note"},
        {"loop:maybe", "loop: needs yes or no"},
        {"dup:", "dup: needs yes or no"},
        {"lufs:loud", "lufs: needs a loudness in LUFS"},
        {"lufs:-10--20", "the range runs backwards"},
        {"tempo:-5", "tempo: needs a tempo"},
    };
    for (const auto& [query, reason] : cases)
        EXPECT_NE(matching(query).find(reason), std::string::npos)
            << query << ": " << matching(query);
}

TEST(FilterQuery, FactTermsNarrowTheSameTerms) {
    auto query = [](std::string_view text) {
        return std::get<FilterQuery>(FilterQuery::parse(text));
    };
    EXPECT_TRUE(query("lufs:<-20").narrows(query("lufs:<-10")));
    EXPECT_FALSE(query("lufs:<-10").narrows(query("lufs:<-20")));
    EXPECT_TRUE(query("key:C dup:yes").narrows(query("dup:yes")));
    // key:C takes each octave and key:C4 only one, so the first is the wider.
    EXPECT_FALSE(query("key:C").narrows(query("key:C4")));
    EXPECT_FALSE(query("loop:no").narrows(query("loop:yes")));
    // meta: looks for a part of the text, and text with acme1 in it has acme in it.
    EXPECT_TRUE(query("meta:acme1").narrows(query("meta:acme")));
}

} // namespace
} // namespace kalvendo

namespace kalvendo {
namespace {

// Choosing a medium in the Media list writes its term into the filter field.
TEST_F(FilterQueryTest, AMediumTermReplacesTheQuerysMediumTermsAndKeepsTheRest) {
    struct Case {
        const char* query;
        std::optional<std::string_view> medium;
        // std::nullopt when the name can't be written as a term, as with a quote mark in it, which
        // would end the quoted text too soon.
        std::optional<std::string> written;
        const char* rows; // what the written query finds
    };
    // Medium terms go whatever their case or sign, and the new one is put last, in quotes if the
    // name has spaces. Other terms stay as typed, so 48k is not turned into 48000, with one space
    // between them. A query that does not parse is dropped whole: of bits:x kick not even kick is
    // kept. mediums is a plain word, not a medium term, and stays.
    const Case cases[] = {
        {"", "HDD", "medium:HDD",
         "\xC3\x89"
         "c,kic,Kic,sna,pad"},
        {"kick", "HDD", "kick medium:HDD", "kic,Kic,sna"},
        {"  kick   medium:hdd  bits:16 ", "CD Vol 1", "kick bits:16 medium:\"CD Vol 1\"", ""},
        {"-medium:HDD \"two words\"", "Medium X", "\"two words\" medium:\"Medium X\"", "loo"},
        {"Medium:\"CD Vol 1\" rate:48k", "HDD", "rate:48k medium:HDD", ""},
        {"rate:48k medium:\"CD Vol 1\"", std::nullopt, "rate:48k", "Str"},
        {"medium:HDD", std::nullopt, "", all.c_str()},
        {"bits:x kick", "CD Vol 1", "medium:\"CD Vol 1\"", "Str"},
        {"nosuch:1", std::nullopt, "", all.c_str()},
        {"mediums", "HDD", "mediums medium:HDD", ""},
        {"kick", "", std::nullopt, ""},
        {"kick", "Bob\"s Loops", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const std::optional<std::string> written = queryWithMedium(c.query, c.medium);
        EXPECT_EQ(written, c.written);
        if (written) {
            EXPECT_EQ(matching(*written), c.rows);
        }
    }
}

} // namespace
} // namespace kalvendo
