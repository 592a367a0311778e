// A small tree of fuzzed names and file heads, scanned on one thread and on three:
// every sound file is found exactly once, with the numbers of its head; the scans on
// one and three threads agree; the rows are in list order; and the catalogue comes
// back from a save and an open as it was.
#include "audio/sound_file_info.h"
#include "fuzz_file.h"
#include "scan/scan.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"
#include "support/fakes.h"

#include <filesystem>
#include <map>
#include <vector>

namespace {

using namespace kalvendo;

// The folders a file can go to; hidden ones are not descended into.
const char* const folders[] = {"", "a", "a/b", "c", ".hidden", "a/.h"};
// The endings mix cases on purpose. The empty one leaves the fuzzed text as the whole name, which
// may itself end in .wav or be the name of a folder.
const char* const endings[] = {".wav", ".aif",  ".WAV",  ".Aiff", ".wave", ".AIF",  ".txt",
                               "",     ".aifc", ".flac", ".Ogg",  ".oga",  ".OPUS", ".mp3"};

// The test's own rule for what the scan should find. Only the ASCII letters of the name are
// folded, so the endings passed in must be lower case. A name that is nothing but an ending, such
// as ".wav", counts too.
bool isSoundName(const std::string& name, bool compressed) {
    auto endsWith = [&](std::string_view ending) {
        if (name.size() < ending.size())
            return false;
        for (std::size_t i = 0; i < ending.size(); ++i) {
            // Lines the ending up with the tail of the name: for "kick.WAV" and ".wav", i = 0
            // looks at index 8 - 4 + 0 = 4, the dot.
            char c = name[name.size() - ending.size() + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != ending[i])
                return false;
        }
        return true;
    };
    if (endsWith(".wav") || endsWith(".wave") || endsWith(".aif") || endsWith(".aiff") ||
        endsWith(".aifc"))
        return true;
    return compressed && (endsWith(".flac") || endsWith(".ogg") || endsWith(".oga") ||
                          endsWith(".opus") || endsWith(".mp3"));
}

std::vector<SampleRecord> entriesOf(const Catalogue& catalogue) {
    return {catalogue.begin(), catalogue.end()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path root = ScratchFolder::get().file("tree");
    // Files left by the previous input would be found by the scan but be absent from expected.
    std::filesystem::remove_all(root);
    for (const char* folder : folders)
        std::filesystem::create_directories(root / folder);

    // The files the scan must find: (folder, name) -> head.
    std::map<std::pair<std::string, std::string>, std::string> expected;
    FuzzInput in{data, size};
    const bool compressed = in.byte() % 2 == 1;
    // Skipped names use up a turn as well, so at most 12 files are written.
    for (int files = 0; in.more() && files < 12; ++files) {
        const std::string folder = folders[in.byte() % std::size(folders)];
        std::string name = in.bytes(24);
        // A slash would send the file to another folder, and a NUL would cut the path short when
        // it is opened as a C string.
        for (char& c : name)
            if (c == '/' || c == '\0')
                c = '_';
        name += endings[in.byte() % std::size(endings)];
        // Possible only with the empty ending; these names cannot be created as files.
        if (name == "." || name == ".." || name.empty())
            continue;
        const std::string head = in.bytes(250);
        const std::filesystem::path path = root / folder / name;
        // A name such as "a" or "b" without an ending can be one of the folders made above;
        // opening it for writing would fail and trap in writeScratch.
        if (std::filesystem::is_directory(path))
            continue;
        writeScratch(path.string(), reinterpret_cast<const std::uint8_t*>(head.data()),
                     head.size());
        // For the empty folder, root / folder ends in a slash, which is taken off below so that
        // the key has the form of an entry's folderPath. A name drawn twice in one folder
        // overwrites both the file and its head in the map, so the two stay in step.
        const std::string folderText = (root / folder).lexically_normal().string();
        // Among the folders above only the hidden ones contain a dot. A file whose own name starts
        // with a dot is still expected.
        const bool hidden = folder.find('.') != std::string::npos;
        if (isSoundName(name, compressed) && !hidden)
            expected[{folderText.back() == '/' ? folderText.substr(0, folderText.size() - 1)
                                               : folderText,
                      name}] = head;
    }

    // Each scan gets its own application state, so the second cannot build on the catalogue of the
    // first.
    test::Fixture one, three;
    one.app.settings.compressedFiles = compressed;
    three.app.settings.compressedFiles = compressed;
    scanTree(one.app, root.string(), "HDD", 1);
    scanTree(three.app, root.string(), "HDD", 3);
    const std::vector<SampleRecord> entries = entriesOf(one.app.catalogue);
    // The vectors are compared element by element, so the number of threads may not change even
    // the order of the entries.
    if (entries != entriesOf(three.app.catalogue) || entries.size() != expected.size() ||
        !one.dialogs.messages.empty())
        __builtin_trap();
    for (const SampleRecord& entry : entries) {
        const auto found = expected.find({entry.folderPath.str(), entry.fileName.str()});
        if (found == expected.end())
            __builtin_trap();
        const std::string& head = found->second;
        // The head is the file's entire content, at most 250 bytes, so reading it from memory must
        // give the same numbers as the scan got from disk.
        const SoundFileInfo info = soundFileInfoFromHeader(
            entry.fileName.str(), reinterpret_cast<const unsigned char*>(head.data()), head.size());
        if (entry.sizeBytes != info.sizeBytes || entry.channels != info.channels ||
            entry.sampleRate != info.sampleRate || entry.bitsPerSample != info.bitsPerSample ||
            entry.durationMs != info.durationMs || entry.medium != "HDD")
            __builtin_trap();
    }

    SortedRows& rows = one.app.rows();
    if (rows.count() != static_cast<int>(entries.size()))
        __builtin_trap();
    // Asks whether a row sorts before its predecessor, so rows that compare equal are accepted.
    for (int i = 1; i < rows.count(); ++i)
        if (rowLess(rows.at(i), rows.at(i - 1)))
            __builtin_trap();

    const std::string saved = ScratchFolder::get().file("scanned.kvd");
    if (!writeCatalogueFile(saved, one.app.catalogue))
        __builtin_trap();
    CatalogueFileReader reader;
    if (!reader.open(saved) || reader.readCountLine() != static_cast<int>(entries.size()))
        __builtin_trap();
    std::vector<SampleRecord> back;
    while (!reader.atEnd())
        back.push_back(reader.readEntry());
    // Order counts here too: the file must give the entries back in catalogue order.
    if (back != entries)
        __builtin_trap();
    return 0;
}
