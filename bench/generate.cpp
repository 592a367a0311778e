// Makes the inputs of the benchmarks: a large catalogue file, or a tree of sound
// files and other files.
#include "core/catalogue.h"
#include "storage/catalogue_reader.h"
#include "storage/catalogue_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace kalvendo;

namespace {

std::string folderOf(int i) {
    return "/home/musician/Samples/Library/Drums/Kit_" + std::to_string(i / 50) + "/Acoustic Room";
}

int catalogue(int entries, const std::string& out, const std::string& folderRoot) {
    Catalogue c;
    SampleRecord r;
    r.medium = "HDD";
    r.dateText = "21.11.97";
    r.channels = 2;
    r.sampleRate = 44100;
    r.bitsPerSample = 16;
    for (int i = 0; i < entries; ++i) {
        // 7919 is prime: unless entries is a multiple of it, each number from 0 to
        // entries - 1 comes once, scattered. Formed in 64 bits, as i * 7919 overflows.
        r.fileName = "kick_" + std::to_string(std::int64_t{i} * 7919 % entries) + "_snappy.wav";
        r.folderPath = folderRoot.empty() ? folderOf(i) : folderRoot;
        r.sizeBytes = 88244 + i % 1000;
        r.durationMs = 1000 + i % 77;
        c.addTail(r);
    }
    return writeCatalogueFile(out, c) ? 0 : 1;
}

// A sample library as users keep one: names of 20 to 40 bytes, folders of about
// 200 entries, one entry in eight described. With longPrefix, every name shares
// all but its last 12 bytes.
int library(int entries, const std::string& out, bool longPrefix) {
    Catalogue c;
    SampleRecord r;
    r.medium = "HDD";
    r.dateText = "21.11.97";
    r.channels = 2;
    r.sampleRate = 44100;
    r.bitsPerSample = 16;
    static const char* const words[] = {"kick", "snare", "hat",  "tom", "crash", "ride",
                                        "clap", "perc",  "bass", "pad", "lead",  "fx"};
    const SharedText described("dry close microphone");
    for (int i = 0; i < entries; ++i) {
        const std::int64_t n = std::int64_t{i} * 7919 % entries;
        std::string name;
        if (longPrefix) {
            char tail[16];
            std::snprintf(tail, sizeof tail, "_%07lld.wav", static_cast<long long>(n));
            name = std::string("Acoustic Drum Kit Snare Hit Room") + tail;
        } else {
            name = std::string(words[n % 12]) + "_" + std::to_string(n) + "_";
            // 20 to 40 bytes: a word of varying length before the extension.
            name.append(static_cast<std::size_t>(n % 21), "abcdefghijklmnopqrstu"[n % 21]);
            name += ".wav";
            if (name.size() < 20)
                name.insert(name.size() - 4, 20 - name.size(), 'x');
        }
        r.fileName = name;
        r.folderPath = "/home/musician/Samples/Library/Drums/Kit_" + std::to_string(i / 200);
        r.description = i % 8 == 0 ? described : SharedText();
        r.sizeBytes = 88244 + i % 1000;
        r.durationMs = 1000 + i % 77;
        c.addTail(r);
    }
    return writeCatalogueFile(out, c) ? 0 : 1;
}

std::string wavHeader(std::uint32_t dataBytes) {
    std::string s = "RIFF";
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s.push_back(static_cast<char>(v >> (8 * i)));
    };
    le(36 + dataBytes, 4);
    s += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(2, 2);
    le(44100, 4);
    le(176400, 4);
    le(4, 2);
    le(16, 2);
    s += "data";
    le(dataBytes, 4);
    return s;
}

void put(std::string& s, std::uint32_t v, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>(v >> (8 * (bigEndian ? bytes - 1 - i : i))));
}

// A WAV whose format chunk follows a LIST chunk of 26 bytes, as tagging tools write it.
std::string wavWithListFirst(std::uint32_t dataBytes) {
    std::string chunks = "LIST";
    put(chunks, 26, 4, false);
    chunks += "INFOINAM";
    put(chunks, 14, 4, false);
    chunks += std::string("Snare close\0\0\0", 14);
    chunks += wavHeader(dataBytes).substr(12);
    std::string s = "RIFF";
    put(s, static_cast<std::uint32_t>(4 + chunks.size() + dataBytes), 4, false);
    return s + "WAVE" + chunks;
}

// An AIFF of 16-bit stereo at 44.1 kHz; with a comment chunk before its common
// chunk, as sox writes it.
std::string aiffHeader(std::uint32_t dataBytes, bool commentFirst) {
    std::string chunks;
    if (commentFirst) {
        chunks += "COMT";
        put(chunks, 2, 4, true);
        put(chunks, 0, 2, true);
    }
    chunks += "COMM";
    put(chunks, 18, 4, true);
    put(chunks, 2, 2, true);
    put(chunks, dataBytes / 4, 4, true);
    put(chunks, 16, 2, true);
    chunks += std::string("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    chunks += "SSND";
    put(chunks, dataBytes + 8, 4, true);
    put(chunks, 0, 4, true);
    put(chunks, 0, 4, true);
    std::string s = "FORM";
    put(s, static_cast<std::uint32_t>(4 + chunks.size() + dataBytes), 4, true);
    return s + "AIFF" + chunks;
}

// With walks, every third sound file of a folder has a chunk before its format or
// common chunk, and the .aif files hold AIFF; without, every file is the canonical
// WAV header.
int tree(const std::string& root, int files, int folders, bool walks = false) {
    const std::string data(1000, '\0');
    const std::string header = wavHeader(1000) + data;
    const std::string listFirst = wavWithListFirst(1000) + data;
    const std::string aiff = aiffHeader(1000, false) + data;
    const std::string commentFirst = aiffHeader(1000, true) + data;
    for (int f = 0; f < folders; ++f) {
        // Two levels: 40 groups of folders, so the walk has depth.
        const std::string folder =
            root + "/group" + std::to_string(f % 40) + "/folder" + std::to_string(f);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < files / folders; ++i) {
            const char* ext = i % 3 == 0 ? ".wav" : (i % 3 == 1 ? ".txt" : ".png");
            if (i % 6 == 3)
                ext = ".aif";
            std::ofstream out(folder + "/sample" + std::to_string(i) + ext, std::ios::binary);
            const bool walked = walks && i % 9 == 0;
            if (ext[1] == 'w')
                out << (walked ? listFirst : header);
            else if (ext[1] == 'a')
                out << (!walks ? header : walked ? commentFirst : aiff);
            else
                out << "not a sound";
        }
    }
    return 0;
}

int bigFiles(const std::string& root, int count, long long bytes) {
    std::filesystem::create_directories(root);
    std::string block(1 << 20, 'x');
    for (int i = 0; i < count; ++i) {
        std::ofstream out(root + "/big" + std::to_string(i) + ".wav", std::ios::binary);
        for (long long written = 0; written < bytes;
             written += static_cast<long long>(block.size()))
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "catalogue" && argc >= 4)
        return catalogue(std::atoi(argv[2]), argv[3], argc > 4 ? argv[4] : "");
    if ((what == "library" || what == "long-library") && argc == 4)
        return library(std::atoi(argv[2]), argv[3], what == "long-library");
    if ((what == "tree" || what == "walk-tree") && argc == 5)
        return tree(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), what == "walk-tree");
    if (what == "bigfiles" && argc == 5)
        return bigFiles(argv[2], std::atoi(argv[3]), std::atoll(argv[4]));
    std::fprintf(stderr, "usage: generate catalogue N OUT.kvd [FOLDER] | library|long-library N "
                         "OUT.kvd | tree|walk-tree DIR FILES FOLDERS | "
                         "bigfiles DIR COUNT BYTES\n");
    return 2;
}
