// Writes the seed corpora of the fuzzers from the files the tests build.
#include "storage/facts_file.h"
#include "support/sound_files.h"
#include "support/tone_files.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Makes missing parent folders and replaces a file of the same name. Binary mode and the string's
// own length let NUL bytes and "\r\n" through as they stand.
void seed(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::string root = argv[1];
    using namespace kalvendo::test;
    seed(root + "/sound_header", "wav", std::string(1, '\0') + wavFile(44100, 2, 16, 64));
    seed(root + "/sound_header", "aif", std::string(1, '\1') + aiffFile(1, 100, 16, 44100));
    seed(root + "/sound_header", "aif-rate", std::string(1, '\1') + aiffFile(2, 7, 8, 8000.5));
    // Chunks before the format or common chunk, for the walk: the first byte names
    // the file s.wav (0), s.aif (1) or s.aifc (10).
    Tone shortTone;
    shortTone.ms = 2;
    seed(root + "/sound_header", "wav-walk",
         std::string(1, '\0') + toneWav(shortTone, {SampleCoding::Pcm16, true, true}));
    // The escape is octal: '\12' is 10, the number of s.aifc above.
    seed(root + "/sound_header", "aifc-walk",
         std::string(1, '\12') + toneAiff(shortTone, AiffCoding::AifcNone16));
    seed(root + "/sound_header", "aif-after-sound",
         std::string(1, '\1') + toneAiff(shortTone, AiffCoding::Aiff16, true));
    // In RF64 the 32-bit size is 0xFFFFFFFF and the real one stands in the ds64 chunk. Its 28
    // bytes here are 100 in four bytes, the low half of the RIFF size, and 24 zeros for the high
    // half, data size, sample count and table length.
    std::string rf64 = "RF64";
    le(rf64, 0xFFFFFFFF, 4);
    rf64 += "WAVEds64";
    le(rf64, 28, 4);
    le(rf64, 100, 4);
    rf64 += std::string(24, '\0');
    // Drops "RIFF", the size and "WAVE" (4 + 4 + 4 bytes), so that the WAV's chunks follow ds64
    // directly.
    rf64 += wavFile(8000, 1, 8, 64).substr(12);
    seed(root + "/sound_header", "rf64", std::string(1, '\0') + rf64);
    const std::string twoEntries =
        std::string(
            "2\r\nkick01.wav,C:\\Samples\\Drums,88244,1000,21.11.97,1,44100,16,0,,HDD\r\n") +
        "pad.aif,D:\\Strings,1764044,10000,12.10.98,2,44100,16,0,warm pad,Orchestra Vol 2\r\n";
    // After the ordinary text come escapes (%2C a comma, %0A a line feed, %25 a percent sign), a
    // count of 5 over fewer rows, some short, blank or overlong, an empty file, and counts of 0,
    // -5 and the largest 32-bit int without rows. They pass as C strings, so none may contain a
    // NUL.
    const char* catalogues[] = {
        twoEntries.c_str(),
        "1 escaped\r\nk%2Cick.wav,/a%0Ab,1,2,3.01.99,1,2,3,4,x%25y,HDD\r\n",
        "5\r\na,/f,1\r\nb,/g,2,0,,0,0,0,0,,M\r\n\r\n   \r\n  c,/x,12abc,0,,0,0,0,0,d,M,x,y",
        "",
        "0\r\n",
        "-5\n",
        "2147483647\n"};
    int n = 0;
    for (const char* c : catalogues)
        seed(root + "/catalogue_reader", "c" + std::to_string(n++), c);
    // A length byte stands before each text: 8 for kick.wav, 2 for /s, 7 for 1.01.99. The literal
    // is split after \x07 and \x04 because a hex escape takes in the hex digits that follow it,
    // here 1 and de.
    seed(root + "/round_trip", "two",
         std::string("\x08kick.wav\x02/s\x03HDD\x07"
                     "1.01.99\x04"
                     "desc") +
             std::string(24, '\x01'));
    seed(root + "/round_trip", "comma",
         std::string("\x03"
                     "a,b\x03"
                     "x\ny\x01%\x00\x02, ") +
             std::string(24, '\xff'));
    // Files of a tree: folder, name length and name, ending, head length and head.
    auto file = [](int folder, const std::string& name, int ending, const std::string& head) {
        // Each length takes one byte, so name and head must stay below 256 bytes; the heads are
        // cut to 48 and 80 for that. "kick" with a 48-byte head makes 1 + 1 + 4 + 1 + 1 + 48 = 56
        // bytes.
        return std::string(1, static_cast<char>(folder)) + static_cast<char>(name.size()) + name +
               static_cast<char>(ending) + static_cast<char>(head.size()) + head;
    };
    const std::string wavHead = wavFile(44100, 2, 16, 64).substr(0, 48);
    const std::string aiffHead = aiffFile(1, 100, 16, 44100).substr(0, 48);
    // The first byte: compressed files are looked for when it is odd.
    seed(root + "/tree_scan", "two",
         "\1" + file(0, "kick", 0, wavHead) + file(1, "pad", 1, aiffHead) +
             file(0, "loop", 9, "fLaC") +
             file(0, "walk", 8, toneAiff(Tone{}, AiffCoding::AifcNone16).substr(0, 80)));
    seed(root + "/tree_scan", "deep",
         "\0" + file(2, "hat", 4, wavHead) + file(3, "Hat", 3, aiffHead) +
             file(4, "hidden", 0, wavHead) + file(0, "notes", 6, "text"));
    const char* queries[] = {"kick 808",
                             "\"two words\" -snare",
                             "name:kick path:drums desc:punchy medium:hdd",
                             "rate:44.1k bits:>=24 ch:mono len:<1 size:1k-2m",
                             "len:5-1",
                             "-rate:<=48000 size:>10M"};
    n = 0;
    for (const char* q : queries)
        seed(root + "/filter_query", "q" + std::to_string(n++), q);
    // Chunks for the embedded-metadata reader: a kind byte (the id), two bytes of
    // length and the body, after a first byte that places them (1: between the
    // fmt and the data chunk).
    auto record = [](int kind, const std::string& body) {
        std::string r(1, static_cast<char>(kind));
        le(r, static_cast<std::uint32_t>(body.size()), 2);
        return r + body;
    };
    auto padded = [](std::string text, std::size_t size) {
        text.resize(size, '\0');
        return text;
    };
    // The fixed part of a bext chunk is 602 bytes: 320 of texts, 18 for date and time, 8 for the
    // time reference, 2 for the version and 254 more. The coding history follows it. The version
    // is built with a length because a NUL would end a plain literal.
    const std::string bext = padded("a door slams", 256) + padded("Field Rec", 32) +
                             padded("REF-1", 32) + "2026-12-25" + "10:00:00" +
                             std::string(8, '\0') + std::string("\1\0", 2) +
                             std::string(64 + 190, '\0') + "A=PCM,F=48000\r\n";
    std::string info = "INFO";
    for (const auto& [id, text] : {std::pair<std::string, std::string>{"INAM", "Door"},
                                   {"ICMT", "slam, wooden"},
                                   {"IART", "Kalvendo"},
                                   {"IGNR", "Foley"},
                                   {"IKEY", "door; wood"}}) {
        info += id;
        le(info, static_cast<std::uint32_t>(text.size() + 1), 4);
        info += text + '\0';
        // The size counts the closing NUL but not this pad byte: "Door" has size 5 and takes 6.
        // Testing the whole length works because "INFO" and the 8-byte heads are even.
        if (info.size() & 1)
            info += '\0';
    }
    std::string acid;
    le(acid, 2, 4); // a loop, not a one-shot; root note set
    le(acid, 60, 2);
    le(acid, 0x8000, 2);
    le(acid, 0, 4);
    le(acid, 8, 4); // beats
    le(acid, 4, 2);
    le(acid, 4, 2);
    const float bpm = 120.5f;
    std::uint32_t bpmBits;
    std::memcpy(&bpmBits, &bpm, 4);
    le(acid, bpmBits, 4);
    std::string smpl;
    // Nine header values, with root key 62 against 60 in the acid chunk and a loop count of 2. Six
    // values per loop follow, the third and fourth being start and end: 4-40 and 10-20.
    for (std::uint32_t v : {0u, 0u, 22675u, 62u, 0u, 0u, 0u, 2u, 0u})
        le(smpl, v, 4);
    for (std::uint32_t v : {1u, 0u, 4u, 40u, 0u, 0u, 2u, 1u, 10u, 20u, 0u, 3u})
        le(smpl, v, 4);
    std::string cue;
    le(cue, 2, 4);
    for (std::uint32_t point : {5u, 50u}) {
        le(cue, point, 4);
        le(cue, point, 4);
        cue += "data";
        le(cue, 0, 4);
        le(cue, 0, 4);
        le(cue, point, 4);
    }
    const std::string all =
        record(0, bext) + record(1, info) + record(2, acid) + record(3, smpl) + record(4, cue);
    seed(root + "/embedded_metadata", "all-between", "\1" + all);
    seed(root + "/embedded_metadata", "all-before-24bit", "\3" + all);
    // Octal again: \10 is 8.
    seed(root + "/embedded_metadata", "all-after-float", "\10" + all);
    // 256 + 346 = 602 bytes, the fixed part alone, with a description that fills its field and has
    // no closing NUL.
    seed(root + "/embedded_metadata", "bext-no-nul",
         "\1" + record(0, std::string(256, 'd') + std::string(346, 'o')));
    // A LIST chunk whose size field (four bytes, high first) says more than the
    // file holds.
    std::string lying = std::string("\x81\0\x01\0\0", 5);
    // The record's own length is the true one, 92, while the size claimed before it is 0x00010000,
    // or 65536.
    le(lying, static_cast<std::uint32_t>(info.size()), 2);
    seed(root + "/embedded_metadata", "list-lies", "\2" + record(0, bext) + lying + info);
    // An empty facts file and the header of SQLite's own, so that the reader starts
    // inside the format.
    seed(root + "/facts_file", "empty", "");
    seed(root + "/facts_file", "header", std::string("SQLite format 3\0", 16));
    {
        kalvendo::Catalogue catalogue;
        kalvendo::SampleRecord entry;
        entry.fileName = "kick.wav";
        entry.folderPath = "/s";
        entry.medium = "HDD";
        catalogue.addTail(entry);
        kalvendo::FactsTable table;
        kalvendo::FactsRecord record;
        record.sizeBytes = 88244;
        record.facts.peakDb = -3.5;
        record.facts.loudnessLufs = -18.25;
        record.facts.thumbnail = std::string(64, '\x40');
        // The key repeats the entry's medium, folder and name, which is how findOf gets from an
        // entry to its record.
        table.put({"HDD", "/s", "kick.wav"}, record);
        const std::string made = root + "/facts_file/drums.kvd.facts";
        std::filesystem::create_directories(root + "/facts_file");
        kalvendo::writeFactsFile(made, catalogue, table);
    }
    return 0;
}
