#pragma once

#include "analysis/facts_table.h"
#include "app/app.h"
#include "core/sorted_rows.h"

#include <vector>

namespace kalvendo {

// The rows, by their place in list order, whose sound hash at least one other row
// shares: one group per hash, the rows of a group in list order, the groups in the
// order of their first rows. Rows without facts or of files that could not be
// decoded belong to no group.
std::vector<std::vector<int>> duplicateGroups(SortedRows& rows, const FactsTable& facts);

// The command "Select all but the first of each group": selects every row of a
// duplicate group but its first, so that Delete reference or Delete file weeds
// them out, and says how many it selected.
void selectAllButFirstOfEachGroup(App& app);

} // namespace kalvendo
