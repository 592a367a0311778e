#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"
#include "storage/database_commands.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace kalvendo {
namespace {

using test::TempDir;

// Small versions of the catalogue files that must not take the program down.
TEST(BadCatalogues, OpenEndsWithWhatTheFileHolds) {
    struct Case {
        const char* what;
        std::string bytes;
        int entries;
        int progressHigh;
    } cases[] = {
        {"no line break at all", std::string(3 << 20, 'x'), 0, 0},
        {"no line break, commas", "7," + std::string(1 << 20, 'y') + ",z", 0, 7},
        {"NUL bytes", std::string("2\r\n\0\0,\0,1,2,\0,1,2,3,0,\0,\0\r\n", 27), 1, 2},
        {"count 2147483647", "2147483647\r\na,/f,1,0,,0,0,0,0,,M\r\n", 1, 2147483647},
        {"count -5", "-5\r\na,/f,1,0,,0,0,0,0,,M\r\n", 1, -5},
        {"a field of 5 MB", "1\r\n" + std::string(5 << 20, 'n') + ",/f,1,0,,0,0,0,0,,M\r\n", 1, 1},
        {"only line feeds", std::string(1000, '\n'), 0, 0},
        {"only commas", std::string(100000, ','), 0, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        test::Fixture f;
        f.dialogs.toOpen.push_back(dir.write("bad.kvd", c.bytes));
        openDatabase(f.app);
        EXPECT_EQ(f.app.catalogue.count(), c.entries) << c.what;
        EXPECT_EQ(f.app.rows().count(), c.entries) << c.what;
        EXPECT_EQ(f.status.progressHigh, c.progressHigh) << c.what;
        EXPECT_EQ(f.status.message, "Database loaded") << c.what;
    }
}

} // namespace
} // namespace kalvendo
