// Times the catalogue file reader and writer and measures the catalogue's memory.
#include "core/catalogue.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace kalvendo;

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Ends the whole process with status 1 if the file can't be opened, so callers go on without a
// check.
void readInto(Catalogue& c, const std::string& path) {
    CatalogueFileReader reader;
    if (!reader.open(path))
        std::exit(1);
    // The count line comes before the entries and has to be consumed first; its value is not used,
    // as the loop runs until the reader is at its end.
    reader.readCountLine();
    while (!reader.atEnd())
        c.addTail(reader.readEntry());
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "read" && argc == 3) {
        auto heap = [] {
            // Resident memory: what the catalogue really occupies.
            long pages = 0, resident = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                // The second field is the resident size in pages, so 2560 pages of 4096 bytes give
                // 10485760 bytes. If the two numbers can't be read, the result is 0.
                if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                    resident = 0;
                std::fclose(statm);
            }
            return static_cast<std::size_t>(resident) *
                   static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        };
        // Taken before the catalogue exists, so that the difference leaves out what the process
        // already occupied.
        const std::size_t before = heap();
        const auto start = std::chrono::steady_clock::now();
        Catalogue c;
        readInto(c, argv[2]);
        const double ms = millisecondsSince(start);
        // The catalogue must still be alive here, while the reader, local to readInto, is already
        // destroyed.
        const std::size_t after = heap();
        std::printf("read_ms %.1f entries %d bytes_per_entry %.1f\n", ms, c.count(),
                    static_cast<double>(after - before) / c.count());
        return 0;
    }
    if (what == "write" && argc == 4) {
        Catalogue c;
        readInto(c, argv[2]);
        // The clock starts after loading, so only the write is timed.
        const auto start = std::chrono::steady_clock::now();
        const bool ok = writeCatalogueFile(argv[3], c);
        std::printf("write_ms %.1f\n", millisecondsSince(start));
        // The time is printed even when the write fails; only the exit status tells the two apart.
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: core_bench read FILE | write FILE OUT\n");
    return 2;
}
