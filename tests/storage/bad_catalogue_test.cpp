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
    // Text whose first line holds no number and none of whose other lines holds an
    // entry's ten commas is no catalogue: it is refused and the catalogue stays.
    struct Case {
        const char* what;
        std::string bytes;
        int entries;
        int progressHigh;
        bool refused;
    } cases[] = {
        {"no line break at all", std::string(3 << 20, 'x'), 0, 0, true},
        {"no line break, commas", "7," + std::string(1 << 20, 'y') + ",z", 0, 7, false},
        {"NUL bytes", std::string("2\r\n\0\0,\0,1,2,\0,1,2,3,0,\0,\0\r\n", 27), 1, 2, false},
        {"count 2147483647", "2147483647\r\na,/f,1,0,,0,0,0,0,,M\r\n", 1, 2147483647, false},
        {"count -5", "-5\r\na,/f,1,0,,0,0,0,0,,M\r\n", 1, -5, false},
        {"a field of 5 MB", "1\r\n" + std::string(5 << 20, 'n') + ",/f,1,0,,0,0,0,0,,M\r\n", 1, 1,
         false},
        {"only line feeds", std::string(1000, '\n'), 0, 0, false},
        {"only commas", std::string(100000, ','), 0, 0, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        test::Fixture f;
        f.app.catalogue.addTail(test::record("kept.wav"));
        const std::string path = dir.write("bad.kvd", c.bytes);
        f.dialogs.toOpen.push_back(path);
        openDatabase(f.app);
        if (c.refused) {
            EXPECT_EQ(f.dialogs.messages,
                      std::vector<std::string>{"This is not a Kalvendo database:\n" + path})
                << c.what;
            EXPECT_EQ(f.catalogueNames(), std::vector<std::string>{"kept.wav"}) << c.what;
            EXPECT_NE(f.status.message, "Database loaded") << c.what;
            continue;
        }
        EXPECT_TRUE(f.dialogs.messages.empty()) << c.what;
        EXPECT_EQ(f.app.catalogue.count(), c.entries) << c.what;
        EXPECT_EQ(f.app.rows().count(), c.entries) << c.what;
        EXPECT_EQ(f.status.progressHigh, c.progressHigh) << c.what;
        EXPECT_EQ(f.status.message, "Database loaded") << c.what;
    }
}

} // namespace
} // namespace kalvendo
