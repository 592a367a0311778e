// Times the filter on rows made in memory: each query on all rows, a word typed
// letter by letter (each letter narrowing the rows of the one before), and beside
// them a plain substring scan of the same rows' names on one thread.
//   filter_bench ROWS THREADS   prints one line per query: its name, ms (median of
//                               5), the rows found, the ms of the same filter
//                               reading the rows in list order and the plain
//                               scan's ms, the three run by turns; with QUERY,
//                               only the query of that name
#include "app/filter_job.h"
#include "filter_rows.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kalvendo;

namespace {

double msOf(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

template <typename F> double timedMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return msOf(std::chrono::steady_clock::now() - start);
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename F> double medianMs(F&& f, int runs = 5) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        f();
        times.push_back(msOf(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

FilterQuery parsed(const char* text) {
    auto result = FilterQuery::parse(text);
    if (auto* error = std::get_if<FilterError>(&result)) {
        std::fprintf(stderr, "%s\n", error->message().c_str());
        std::exit(2);
    }
    return std::get<FilterQuery>(result);
}

// The plain scan: the names that hold the text as it is, one row after another.
std::size_t plainScan(SortedRows& rows, std::string_view text) {
    std::size_t found = 0;
    const int count = rows.settledCount();
    for (int i = 0; i < count; ++i)
        found += rows.settledAt(i).name().view().find(text) != std::string_view::npos;
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: filter_bench ROWS THREADS [QUERY]\n");
        return 2;
    }
    const int n = std::atoi(argv[1]), threads = std::atoi(argv[2]);
    Catalogue catalogue;
    SortedRows rows;
    bench::fill(catalogue, rows, n);
    const FilterCandidates all{rows, std::nullopt};

    struct Query {
        const char *name, *text, *plain;
    } queries[] = {
        {"word", "snare", "snare"},
        {"name_word", "name:snare", "snare"},
        {"two_words", "kick snappy", "kick"},
        {"rare_word", "zanzibar", "zanzibar"},
        {"common_letter", "e", "e"},
        {"folder_word", "vocals", "vocals"},
        {"range", "len:1-5", "kick"},
        {"ranges", "rate:>=44.1k bits:24 ch:mono len:<1", "kick"},
        {"negation", "-kick", "kick"},
        {"nothing", "qqqq", "qqqq"},
    };
    // Each query by turns: the filter, the filter reading the entries through the
    // rows in list order (rows that know no catalogue), and the plain scan.
    auto inListOrder = [&](auto&& run) {
        rows.setEntries(nullptr);
        run();
        rows.setEntries(&catalogue);
    };
    const std::string only = argc == 4 ? argv[3] : "";
    for (const Query& q : queries) {
        if (!only.empty() && only != q.name)
            continue;
        const FilterQuery query = parsed(q.text);
        std::size_t found = 0, listFound = 0, plainFound = 0;
        std::vector<double> ms, listMs, plainMs;
        for (int run = 0; run < 5; ++run) {
            ms.push_back(timedMs([&] { found = filterRows(all, query, threads)->size(); }));
            listMs.push_back(timedMs([&] {
                inListOrder([&] { listFound = filterRows(all, query, threads)->size(); });
            }));
            // Its count is used, so that the scan is not left out as work without a result.
            plainMs.push_back(timedMs([&] { plainFound = plainScan(rows, q.plain); }));
        }
        if (plainFound > static_cast<std::size_t>(n) || listFound != found)
            return 1;
        std::printf("%s %.1f found %zu list_order %.1f plain %.1f\n", q.name, median(ms), found,
                    median(listMs), median(plainMs));
    }
    if (!only.empty())
        return 0;
    // A word typed letter by letter: the first letter looks at every row, each
    // further one at the rows of the letter before.
    double slowest = 0, total = 0;
    std::vector<std::uint32_t> shown;
    const std::string word = "snare";
    for (std::size_t letters = 1; letters <= word.size(); ++letters) {
        const FilterQuery query = parsed(word.substr(0, letters).c_str());
        const std::vector<std::uint32_t> before = shown;
        const double ms = medianMs([&] {
            shown = letters == 1 ? *filterRows(all, query, threads)
                                 : *filterRows({rows, std::span<const std::uint32_t>(before)},
                                               query, threads);
        });
        slowest = std::max(slowest, ms);
        total += ms;
    }
    std::printf("typed_slowest_letter %.1f found %zu total %.1f\n", slowest, shown.size(), total);
    return 0;
}
