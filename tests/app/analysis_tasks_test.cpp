#include "app/analysis_job.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvendo {
namespace {

// The sounds to analyse are looked for on several threads in stretches of the
// catalogue: they come in catalogue order, each key once, across the stretches'
// edges; files of folders that are not there, files that are gone and files whose
// facts are up to date give none.
TEST(AnalysisTasks, PresentFilesWithoutCurrentFactsInCatalogueOrderOnce) {
    test::TempDir dir;
    const std::string kit = dir.mkdir("kit");
    Catalogue catalogue;
    FactsTable facts;
    std::vector<std::string> expected;
    auto present = [&](int i) {
        const std::string name = "s" + std::to_string(i) + ".wav";
        dir.write("kit/" + name, std::string(static_cast<std::size_t>(i % 7 + 1), 'x'));
        return name;
    };
    for (int i = 0; i < 70'000; ++i) {
        SampleRecord r;
        r.medium = "HDD";
        r.fileName = "x" + std::to_string(i) + ".wav";
        r.folderPath = "/no such folder/kit" + std::to_string(i / 200);
        switch (i) {
        case 5:
        case 32'767:
        case 32'768:
        case 65'000:
        case 69'999:
            r.folderPath = kit;
            r.fileName = present(i);
            expected.push_back(kit + "/" + r.fileName.str());
            break;
        case 40'000: // the key of entry 5 again
            r.folderPath = kit;
            r.fileName = "s5.wav";
            break;
        case 50'000: // in a folder that is there, but gone
            r.folderPath = kit;
            r.fileName = "gone.wav";
            break;
        case 60'000: { // facts of the file as it is
            r.folderPath = kit;
            r.fileName = present(i);
            const std::optional<FileStamp> stamp = fileStamp(kit + "/" + r.fileName.str());
            ASSERT_TRUE(stamp);
            facts.putStored({"HDD", kit, r.fileName.str()},
                            {stamp->sizeBytes, stamp->modifiedNs, {}});
            break;
        }
        default:
            break;
        }
        catalogue.addTail(r);
    }
    // Facts of another size: entry 65,000 is analysed again.
    facts.putStored({"HDD", kit, "s65000.wav"}, {12345, 0, {}});

    std::vector<std::string> paths;
    for (const AnalysisTask& task : tasksNeedingAnalysis(catalogue, facts))
        paths.push_back(task.path);
    EXPECT_EQ(paths, expected);
}

} // namespace
} // namespace kalvendo
