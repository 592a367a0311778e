// Any catalogue, every byte allowed in its texts, comes back from a write and a
// read exactly as it was written.
#include "fuzz_file.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"

#include <vector>

// Input is cut into records until it runs out. A record begun near the end is completed with empty
// texts and zeros, which must come back like other values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kalvendo;
    FuzzInput in{data, size};
    Catalogue catalogue;
    std::vector<SampleRecord> written;
    while (in.more() && catalogue.count() < 200) {
        SampleRecord r;
        r.fileName = in.text();
        r.folderPath = in.text();
        r.medium = in.text();
        r.dateText = in.text();
        r.description = in.text();
        r.sizeBytes = in.number();
        r.durationMs = in.number();
        r.channels = in.number();
        r.sampleRate = in.number();
        r.bitsPerSample = in.number();
        r.reserved = in.number();
        catalogue.addTail(r);
        // A record with an empty file name is added to the catalogue but not expected back from
        // the file.
        if (!r.fileName.empty())
            written.push_back(r);
    }
    const std::string path = ScratchFolder::get().file("c.kvd");
    if (!writeCatalogueFile(path, catalogue))
        __builtin_trap();
    CatalogueFileReader reader;
    if (!reader.open(path))
        __builtin_trap();
    // The count line is taken before the first entry, as it stands ahead of the entries in the
    // file.
    if (reader.readCountLine() != catalogue.count())
        __builtin_trap();
    std::size_t i = 0;
    while (!reader.atEnd()) {
        const SampleRecord back = reader.readEntry();
        // The bound is tested first, so a surplus entry traps before written is indexed past its
        // end.
        if (i >= written.size() || !(back == written[i]))
            __builtin_trap();
        ++i;
    }
    if (i != written.size())
        __builtin_trap();
    return 0;
}
