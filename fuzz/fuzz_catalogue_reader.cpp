// The catalogue reader on any file: it must end, and never read more entries than
// the file has bytes.
#include "fuzz_file.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratchPath(".kvd");
    writeScratch(path, data, size);
    kalvendo::CatalogueFileReader reader;
    if (!reader.open(path))
        __builtin_trap();
    reader.readCountLine();
    std::size_t entries = 0;
    while (!reader.atEnd()) {
        reader.readEntry();
        if (++entries > size + 1)
            __builtin_trap();
    }
    return 0;
}
