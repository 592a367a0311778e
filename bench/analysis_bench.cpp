// The analysis beside a bare libsndfile decode of the same files on the same
// threads, and Save with a facts file beside the catalogue beside Save without one.
//   kalvendo-analysis-bench files DIR COUNT      makes COUNT sound files of mixed lengths
//   kalvendo-analysis-bench decode DIR THREADS   prints decode_ms
//   kalvendo-analysis-bench analyse DIR THREADS  prints analyse_ms
//   kalvendo-analysis-bench save DIR ENTRIES     prints save_ms and plain_ms
#include "app/analysis_job.h"
#include "platform/file_system.h"
#include "storage/catalogue_writer.h"
#include "storage/facts_file.h"
#include "support/tone_files.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace kalvendo;

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Lengths as sample libraries have them: mostly one-shots under a second, some
// loops of a few seconds, a few long pads.
int makeFiles(const std::string& dir, int count) {
    std::filesystem::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        test::Tone tone;
        const int kind = i % 20;
        tone.ms = kind < 14 ? 30 + (i * 37) % 900 : kind < 19 ? 1000 + (i * 53) % 4000 : 12000;
        tone.channels = i % 3 == 0 ? 1 : 2;
        tone.startHz = 100 + i % 900;
        tone.endHz = 2000;
        test::WavLayout layout;
        layout.coding = i % 4 == 0 ? test::SampleCoding::Pcm24 : test::SampleCoding::Pcm16;
        std::ofstream(dir + "/" + std::to_string(i) + ".wav", std::ios::binary)
            << test::toneWav(tone, layout);
    }
    return 0;
}

template <typename Work> void onThreads(int threads, std::size_t count, Work work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;)
                work(i);
        });
    for (std::thread& worker : workers)
        worker.join();
}

int decode(const std::string& dir, int threads) {
    const std::vector<std::string> files = filesIn(dir);
    std::atomic<long long> frames{0};
    const auto start = std::chrono::steady_clock::now();
    onThreads(threads, files.size(), [&](std::size_t i) {
        SF_INFO info{};
        SNDFILE* file = sf_open(files[i].c_str(), SFM_READ, &info);
        if (!file)
            return;
        std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
        sf_count_t got;
        while ((got = sf_readf_float(file, block.data(), 4096)) > 0)
            frames += got;
        sf_close(file);
    });
    std::printf("decode_ms %.1f files %zu frames %lld\n", msSince(start), files.size(),
                frames.load());
    return 0;
}

int analyse(const std::string& dir, int threads) {
    std::vector<AnalysisTask> tasks;
    for (const std::string& file : filesIn(dir))
        tasks.push_back({{"HDD", dir, file}, file});
    const auto start = std::chrono::steady_clock::now();
    AnalysisJob job(std::move(tasks), threads);
    job.wait();
    const std::size_t results = job.takeResults().size();
    std::printf("analyse_ms %.1f files %zu\n", msSince(start), results);
    return 0;
}

int save(const std::string& dir, int entries) {
    std::filesystem::create_directories(dir);
    Catalogue catalogue;
    FactsTable facts;
    for (int i = 0; i < entries; ++i) {
        SampleRecord entry;
        entry.fileName = "kick_" + std::to_string(i) + ".wav";
        entry.folderPath = "/samples/kit_" + std::to_string(i % 1000);
        entry.medium = "HDD";
        entry.sizeBytes = 88244 + i;
        entry.durationMs = 1000;
        entry.dateText = "25.12.26";
        entry.channels = 2;
        entry.sampleRate = 44100;
        entry.bitsPerSample = 16;
        const SampleRecord& added = catalogue.addTail(entry);
        FactsRecord record;
        record.sizeBytes = added.sizeBytes;
        record.facts.frames = 44100;
        record.facts.peakDb = -1.5;
        record.facts.loudnessLufs = -14;
        record.facts.thumbnail.assign(512, static_cast<char>(i));
        facts.put({added.medium.str(), added.folderPath.str(), added.fileName.str()},
                  std::move(record));
    }
    const std::string kvd = dir + "/saved.kvd", plain = dir + "/plain.kvd";
    // The first save writes every fact; the one timed finds nothing changed.
    writeCatalogueFile(kvd, catalogue);
    auto start = std::chrono::steady_clock::now();
    writeFactsFile(factsFilePath(kvd), catalogue, facts);
    const double firstFacts = msSince(start);
    // The facts just written must not be what the timed saves wait for.
    std::system("sync");
    // Today's Save and the Save with facts by turns, the median of five of each.
    std::vector<double> saves, plains, factsOnly;
    bool ok = true;
    for (int run = 0; run < 5; ++run) {
        start = std::chrono::steady_clock::now();
        writeCatalogueFile(plain, catalogue);
        plains.push_back(msSince(start));
        start = std::chrono::steady_clock::now();
        ok = writeCatalogueFile(kvd, catalogue) && ok;
        const auto factsStart = std::chrono::steady_clock::now();
        ok = writeFactsFile(factsFilePath(kvd), catalogue, facts) == FactsFileStatus::Done && ok;
        factsOnly.push_back(msSince(factsStart));
        saves.push_back(msSince(start));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("save_ms %.1f plain_ms %.1f first_facts_ms %.1f facts_part_ms %.2f ok %d\n",
                median(saves), median(plains), firstFacts, median(factsOnly), ok ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s files|decode|analyse|save DIR N\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1], dir = argv[2];
    const int n = std::stoi(argv[3]);
    if (mode == "files")
        return makeFiles(dir, n);
    if (mode == "decode")
        return decode(dir, n);
    if (mode == "analyse")
        return analyse(dir, n);
    if (mode == "save")
        return save(dir, n);
    return 2;
}
