// The waveform of a 10 s 44.1 kHz stereo 16-bit file, as the preview pane computes
// it for its width on its worker: prints "waveform_ms MS columns N" for each width.
#include "audio/waveform.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    using namespace kalvendo;
    test::TempDir dir;
    const std::string file = dir.write("ten.wav", test::toneWav({100, 5000, 10000, 44100, 2, 0.8}));
    for (int columns : {800, 1920, 3840}) {
        std::vector<double> ms;
        for (int run = 0; run < 7; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const auto w = waveformOf(file, columns);
            const auto end = std::chrono::steady_clock::now();
            if (!w)
                return 1;
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("waveform_ms %.2f columns %d\n", ms[ms.size() / 2], columns);
    }
    return 0;
}
