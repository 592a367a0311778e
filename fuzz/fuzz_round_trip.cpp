// Any catalogue, every byte allowed in its texts, comes back from a write and a
// read exactly as it was written.
#include "fuzz_file.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"

#include <vector>

namespace {

// Takes the input apart: a text is a length byte and that many bytes, a number four bytes.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    bool more() const { return size > 0; }
    std::uint8_t byte() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::string text() {
        std::size_t length = byte();
        if (length == 255)
            length = 255 + byte() * 8u;
        std::string s;
        while (length-- > 0 && size > 0)
            s.push_back(static_cast<char>(byte()));
        return s;
    }
    std::int32_t number() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return static_cast<std::int32_t>(v);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kalvendo;
    Input in{data, size};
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
        if (!r.fileName.empty())
            written.push_back(r);
    }
    const std::string path = ScratchFolder::get().file("c.kvd");
    if (!writeCatalogueFile(path, catalogue))
        __builtin_trap();
    CatalogueFileReader reader;
    if (!reader.open(path))
        __builtin_trap();
    if (reader.readCountLine() != catalogue.count())
        __builtin_trap();
    std::size_t i = 0;
    while (!reader.atEnd()) {
        const SampleRecord back = reader.readEntry();
        if (i >= written.size() || !(back == written[i]))
            __builtin_trap();
        ++i;
    }
    if (i != written.size())
        __builtin_trap();
    return 0;
}
