// The header reader on any bytes under a WAV, AIFF, compressed or other name: no
// crash, no undefined behaviour, no read beyond the file, and the file and in-memory
// readings agree, chunk walks and libsndfile's readings included.
#include "audio/sound_file_info.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the name, and with it the rules.
    static const char* const names[] = {"s.wav",  "s.aif",  "s.WAV",  "s.Aif", "s.txt",  "swav",
                                        "s.aiff", "s.WAVE", "s.wave", "s.",    "s.aifc", "s.flac",
                                        "s.OGG",  "s.oga",  "s.opus", "s.mp3"};
    const std::string wav =
        ScratchFolder::get().file(names[size > 0 ? data[0] % std::size(names) : 0]);
    if (size > 0) {
        ++data;
        --size;
    }
    writeScratch(wav, data, size);
    const kalvendo::SoundFileInfo fromFile = kalvendo::readSoundFileInfo(wav);
    const kalvendo::SoundFileInfo fromMemory = kalvendo::soundFileInfoFromHeader(wav, data, size);
    if (!(fromFile == fromMemory))
        __builtin_trap();
    return 0;
}
