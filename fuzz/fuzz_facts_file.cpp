// The facts file beside a catalogue on any bytes: reading it ends with a status
// (damaged, foreign, locked or its facts), never a crash or a hang; and when it
// reads as Kalvendo's, a fact put and saved goes into it, or into a new file in its
// place, which reads back as Kalvendo's.
#include "fuzz_file.h"
#include "storage/facts_file.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ScratchFolder& scratch = ScratchFolder::get();
    const std::string path = scratch.file("drums.kvd.facts");
    // What an earlier input's save left beside the file (a journal, a new file).
    for (const char* leftover : {"drums.kvd.facts-journal", "drums.kvd.facts.new"})
        std::filesystem::remove(scratch.file(leftover));
    writeScratch(path, data, size);
    kalvendo::Catalogue catalogue;
    kalvendo::SampleRecord entry;
    entry.fileName = "kick.wav";
    entry.folderPath = "/s";
    entry.medium = "HDD";
    catalogue.addTail(entry);
    kalvendo::FactsTable table;
    if (kalvendo::readFactsFile(path, catalogue, table) != kalvendo::FactsFileStatus::Done)
        return 0;
    kalvendo::FactsRecord record;
    record.sizeBytes = 1234;
    table.put({"HDD", "/s", "kick.wav"}, record);
    if (kalvendo::writeFactsFile(path, catalogue, table) != kalvendo::FactsFileStatus::Done)
        return 0;
    kalvendo::FactsTable again;
    if (kalvendo::readFactsFile(path, catalogue, again) == kalvendo::FactsFileStatus::Foreign)
        __builtin_trap();
    return 0;
}
