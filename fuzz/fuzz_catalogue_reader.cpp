// The catalogue reader on any file: it must end, never read more entries than the
// file has bytes, and read the same entries through a buffer of any size (the first
// input byte chooses a small one), so that every refill at every place is tried.
#include "fuzz_file.h"
#include "storage/catalogue_reader.h"

#include <vector>

namespace {

struct Reading {
    std::int32_t count = 0;
    bool escaped = false;
    std::vector<kalvendo::SampleRecord> entries;
};

Reading readThrough(const std::string& path, std::size_t bufferBytes, std::size_t limit) {
    kalvendo::CatalogueFileReader reader(bufferBytes);
    if (!reader.open(path))
        __builtin_trap();
    Reading reading;
    reading.count = reader.readCountLine();
    reading.escaped = reader.escaped();
    while (!reader.atEnd()) {
        reading.entries.push_back(reader.readEntry());
        if (reading.entries.size() > limit)
            __builtin_trap();
    }
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t smallBuffer = 2 + data[0] % 64;
    const std::string path = ScratchFolder::get().file("c.kvd");
    writeScratch(path, data + 1, size - 1);
    // A buffer larger than the file reads it as the default one reads any file below 1 MiB.
    const Reading whole = readThrough(path, size + 1, size);
    const Reading pieces = readThrough(path, smallBuffer, size);
    if (whole.count != pieces.count || whole.escaped != pieces.escaped ||
        whole.entries != pieces.entries)
        __builtin_trap();
    return 0;
}
