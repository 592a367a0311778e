// The filter's query language on any text: parsing ends with a query or an error
// that names a term, matching a small catalogue never fails, and the rules that
// filtering as one types relies on hold: a query narrows itself, and the query with
// one more term narrows the query it grew from; and a query printed back parses
// again to the same terms, which let the same rows through.
#include "core/filter_query.h"

#include <string>
#include <variant>
#include <vector>

namespace {

std::vector<kalvendo::Row> rows() {
    struct Sample {
        const char *name, *folder, *medium, *description;
        std::int32_t size, ms, channels, rate, bits;
    };
    const Sample samples[] = {
        {"\xC3\x89"
         "clat 01.wav",
         "/s/fx", "HDD", "", 5000, 450, 1, 44100, 16},
        {"Stra\xC3\x9F"
         "e.aif",
         "/s/field", "CD Vol 1", "street noise", 2000000, 12500, 2, 48000, 24},
        {"kick 808.wav", "/s/Drums", "HDD", "punchy", 65536, 999, 1, 44100, 24},
        {"pad\xe9.wav", "", "M\xff", "wide, \"4\" channels", -1, -5, 6, 0, 32},
    };
    std::vector<kalvendo::Row> made;
    for (const Sample& s : samples) {
        kalvendo::SampleRecord record;
        record.fileName = s.name;
        record.folderPath = s.folder;
        record.medium = s.medium;
        record.description = s.description;
        record.sizeBytes = s.size;
        record.durationMs = s.ms;
        record.channels = s.channels;
        record.sampleRate = s.rate;
        record.bitsPerSample = s.bits;
        made.push_back(kalvendo::Row::ofCopy(record, true, kalvendo::KilobyteRounding::Truncated));
    }
    return made;
}

bool sameTerms(const kalvendo::FilterQuery& a, const kalvendo::FilterQuery& b) {
    if (a.terms().size() != b.terms().size())
        return false;
    for (std::size_t i = 0; i < a.terms().size(); ++i) {
        const kalvendo::FilterTerm &x = a.terms()[i], &y = b.terms()[i];
        if (x.negated != y.negated || x.field != y.field || x.text.folded() != y.text.folded() ||
            !(x.number == y.number))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<kalvendo::Row> catalogue = rows();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = kalvendo::FilterQuery::parse(text);
    if (auto* error = std::get_if<kalvendo::FilterError>(&parsed)) {
        if (error->message().empty())
            __builtin_trap();
        return 0;
    }
    const kalvendo::FilterQuery& query = std::get<kalvendo::FilterQuery>(parsed);
    if (!query.narrows(query))
        __builtin_trap();
    kalvendo::FilterMatcher matcher(query);
    std::vector<bool> matched;
    for (const kalvendo::Row& row : catalogue)
        matched.push_back(matcher.matches(row));
    const auto printed = kalvendo::FilterQuery::parse(query.text());
    const auto* again = std::get_if<kalvendo::FilterQuery>(&printed);
    if (!again || !sameTerms(query, *again))
        __builtin_trap();
    kalvendo::FilterMatcher reprinted(*again);
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (reprinted.matches(catalogue[i]) != matched[i])
            __builtin_trap();
    // One more term, after a blank (unless a quote left open takes it in): it can
    // only narrow, and no row that the longer query lets through was kept out by
    // the shorter one.
    auto longer = kalvendo::FilterQuery::parse(text + " kick");
    auto* grown = std::get_if<kalvendo::FilterQuery>(&longer);
    if (grown && grown->terms().size() == query.terms().size() + 1) {
        if (!grown->narrows(query))
            __builtin_trap();
        kalvendo::FilterMatcher narrower(*grown);
        for (std::size_t i = 0; i < catalogue.size(); ++i)
            if (narrower.matches(catalogue[i]) && !matched[i])
                __builtin_trap();
    }
    return 0;
}
