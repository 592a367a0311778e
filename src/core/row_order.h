#pragma once

#include "core/row_facts.h"
#include "core/row_texts.h"

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace kalvendo {

// The order in which the list shows its rows: by one column, ascending or
// descending. Rows whose values in that column are equal keep name order.
struct RowOrder {
    int column = NameColumn;
    bool descending = false;
    bool isNameOrder() const { return column == NameColumn && !descending; }
    friend bool operator==(const RowOrder&, const RowOrder&) = default;
};

// The day of a date text, day "." month "." year, as a number that sorts as the
// dates do: a two-digit year 70 to 99 is of the 1900s, 00 to 69 of the 2000s. A text
// that is no such date gives 0, before every date.
std::uint32_t dateValue(std::string_view text);

// The places of rows (which are in name order) in the order shown: sizes, times,
// bits and rates by their numbers, dates by date, Mono before Stereo, and the
// texts of Path, Description and Medium as names compare. The columns of facts by
// their values as found in facts (loop before one-shot, the embedded description
// as names compare); rows without the value, silent ones by their levels, last
// either way.
std::vector<std::uint32_t> shownOrder(const std::deque<Row>& rows, RowOrder order,
                                      const RowFactsSource* facts = nullptr);

// True when the row at place a of the name order is shown before the row at place b.
bool shownBefore(const std::deque<Row>& rows, std::uint32_t a, std::uint32_t b, RowOrder order,
                 const RowFactsSource* facts = nullptr);

} // namespace kalvendo
