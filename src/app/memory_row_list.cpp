/*
 * Reports the selected rows in ascending order, leaving out those at or beyond the row count.
 */
#include "app/memory_row_list.h"

namespace kalvendo {

std::vector<int> MemoryRowList::selectedRows() {
    std::vector<int> rows;
    const int count = rows_.count();
    for (int row : selected_)
        if (row < count)
            rows.push_back(row);
    return rows;
}

} // namespace kalvendo
