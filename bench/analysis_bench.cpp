// The analysis beside a bare libsndfile decode of the same files on the same
// threads, and Save with a facts file beside the catalogue beside Save without one.
//   kalvendo-analysis-bench files DIR COUNT      makes COUNT sound files of mixed lengths
//   kalvendo-analysis-bench decode DIR THREADS [warm|cold]   prints decode_ms
//   kalvendo-analysis-bench analyse DIR THREADS [warm|cold]  prints analyse_ms
// warm reads every file once before the clock starts, cold drops the files' pages
// from the page cache (posix_fadvise); either prints the share of their pages that
// was resident when the clock started, and the processor time of all threads.
//   kalvendo-analysis-bench save DIR ENTRIES     prints save_ms and plain_ms
//   kalvendo-analysis-bench dump DIR 0           prints every fact of every file
#include "analysis/sound_facts.h"
#include "app/analysis_job.h"
#include "platform/file_system.h"
#include "platform/thread_priority.h"
#include "storage/catalogue_writer.h"
#include "storage/facts_file.h"
#include "support/tone_files.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Processor time of all the process's threads so far, user and system.
double cpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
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

// Both loops run on threads of the priority that the analysis workers take.
template <typename Work> void onThreads(int threads, std::size_t count, Work work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            lowerThreadPriority();
            for (std::size_t i; (i = next.fetch_add(1)) < count;)
                work(i);
        });
    for (std::thread& worker : workers)
        worker.join();
}

// The share of the files' pages in the page cache.
double residentPercent(const std::vector<std::string>& files) {
    const long page = ::sysconf(_SC_PAGESIZE);
    std::size_t pages = 0, resident = 0;
    std::vector<unsigned char> in;
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        const auto size = static_cast<std::size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED)
            continue;
        in.resize((size + page - 1) / page);
        if (::mincore(map, size, in.data()) == 0) {
            pages += in.size();
            resident += static_cast<std::size_t>(
                std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
        }
        ::munmap(map, size);
    }
    return pages ? 100.0 * static_cast<double>(resident) / static_cast<double>(pages) : 0;
}

// Reads every file through (warm) or drops its cached pages (cold), a few times
// over if pages that were still busy stayed; returns the share resident after.
double prepare(const std::vector<std::string>& files, const std::string& how) {
    std::vector<char> buffer(1 << 20);
    double resident = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const std::string& path : files) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (how == "cold")
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            else
                while (::read(fd, buffer.data(), buffer.size()) > 0) {
                }
            ::close(fd);
        }
        resident = residentPercent(files);
        if (how == "cold" ? resident < 0.1 : resident > 99.9)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return resident;
}

// Every frame through libsndfile as the analysis reads it: the same call for the
// format's resolution and the same block size, and nothing else.
long long decodeFile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return 0;
    const auto samples = static_cast<std::size_t>(analysisBlockFrames * info.channels);
    long long frames = 0;
    sf_count_t got;
    switch (sampleKindOf(info.format)) {
    case SampleKind::Int16: {
        std::vector<short> block(samples);
        while ((got = sf_readf_short(file, block.data(), analysisBlockFrames)) > 0)
            frames += got;
        break;
    }
    case SampleKind::Int32: {
        std::vector<int> block(samples);
        while ((got = sf_readf_int(file, block.data(), analysisBlockFrames)) > 0)
            frames += got;
        break;
    }
    case SampleKind::Float32: {
        std::vector<float> block(samples);
        while ((got = sf_readf_float(file, block.data(), analysisBlockFrames)) > 0)
            frames += got;
        break;
    }
    case SampleKind::Float64: {
        std::vector<double> block(samples);
        while ((got = sf_readf_double(file, block.data(), analysisBlockFrames)) > 0)
            frames += got;
        break;
    }
    }
    sf_close(file);
    return frames;
}

int decode(const std::string& dir, int threads, const std::string& how) {
    const std::vector<std::string> files = filesIn(dir);
    const double resident = prepare(files, how);
    std::atomic<long long> frames{0};
    const double cpuStart = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    onThreads(threads, files.size(), [&](std::size_t i) { frames += decodeFile(files[i]); });
    const double ms = msSince(start);
    std::printf("decode_ms %.1f files %zu frames %lld resident_pct %.1f cpu_ms %.0f\n", ms,
                files.size(), frames.load(), resident, cpuMs() - cpuStart);
    return 0;
}

int analyse(const std::string& dir, int threads, const std::string& how) {
    const std::vector<std::string> files = filesIn(dir);
    std::vector<AnalysisTask> tasks;
    for (const std::string& file : files)
        tasks.push_back({{"HDD", dir, file}, file});
    const double resident = prepare(files, how);
    const double cpuStart = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    AnalysisJob job(std::move(tasks), threads);
    job.wait();
    const double ms = msSince(start);
    const double cpu = cpuMs() - cpuStart;
    long long frames = 0;
    std::size_t results = 0;
    for (const AnalysisOutcome& outcome : job.takeResults()) {
        frames += std::max<std::int64_t>(outcome.record.facts.frames, 0);
        ++results;
    }
    std::printf("analyse_ms %.1f files %zu frames %lld resident_pct %.1f cpu_ms %.0f\n", ms,
                results, frames, resident, cpu);
    return 0;
}

// Every fact of every file, one line each, to compare two builds.
int dump(const std::string& dir) {
    for (const std::string& file : filesIn(dir)) {
        const AnalysisResult result = analyseSound(file);
        const SoundFacts& f = result.facts;
        std::string thumbnail;
        for (char c : f.thumbnail) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
            thumbnail += hex;
        }
        std::printf("%s %d %lld %.9f %.9f %d %s %s\n",
                    std::filesystem::path(file).filename().c_str(), static_cast<int>(result.status),
                    static_cast<long long>(f.frames), f.peakDb, f.loudnessLufs,
                    f.loudnessIsMomentary ? 1 : 0, hashText(f.hash).c_str(), thumbnail.c_str());
    }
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
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s files|decode|analyse|save DIR N [warm|cold]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1], dir = argv[2], how = argc == 5 ? argv[4] : "warm";
    if (how != "warm" && how != "cold")
        return 2;
    const int n = std::stoi(argv[3]);
    if (mode == "files")
        return makeFiles(dir, n);
    if (mode == "decode")
        return decode(dir, n, how);
    if (mode == "analyse")
        return analyse(dir, n, how);
    if (mode == "dump")
        return dump(dir);
    if (mode == "save")
        return save(dir, n);
    return 2;
}
