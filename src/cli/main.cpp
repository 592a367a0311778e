#include "app/app.h"
#include "app/memory_row_list.h"
#include "audio/sound_file_info.h"
#include "cli/console.h"
#include "core/row_texts.h"
#include "core/version.h"
#include "platform/file_system.h"
#include "scan/scan.h"
#include "storage/catalogue_writer.h"
#include "storage/database_commands.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace kalvendo {

void ConsoleDialogs::showMessage(std::string_view text) {
    std::cerr << "kalvendo-cli: " << text << '\n';
}

void ConsoleDialogs::showExtensionError() {
    showMessage("Please choose a file with .kvd extension");
}

namespace {

constexpr const char* usage =
    "Usage:\n"
    "  kalvendo-cli info FILE...\n"
    "      For each sound file: path, size, channels, rate, bits, time in ms (tab-separated).\n"
    "  kalvendo-cli list [--bytes] CATALOGUE.kvd\n"
    "      The rows of a catalogue in list order, ten tab-separated cells per line.\n"
    "  kalvendo-cli scan [--cd TITLE] [--no-subdirs] [--bytes] [--into IN.kvd] [--rows]\n"
    "                    -o OUT.kvd FOLDER\n"
    "      Scans FOLDER as the window's scan buttons do and writes the catalogue to OUT.kvd.\n"
    "  kalvendo-cli --help\n"
    "  kalvendo-cli --version\n"
    "Exit codes: 0 done, 1 a catalogue could not be read or written, 2 bad arguments.\n";

int badArguments(const std::string& why) {
    std::cerr << "kalvendo-cli: " << why << "\n\n" << usage;
    return 2;
}

class Output {
  public:
    ~Output() { flush(); }
    void put(std::string_view text) {
        data_.append(text);
        if (data_.size() > (1 << 20))
            flush();
    }
    void flush() {
        std::fwrite(data_.data(), 1, data_.size(), stdout);
        data_.clear();
    }

  private:
    std::string data_;
};

void printRows(SortedRows& rows) {
    Output out;
    const int count = rows.count();
    for (int i = 0; i < count; ++i) {
        const Row& row = rows.at(i);
        for (int column = 0; column < ColumnCount; ++column) {
            if (column > 0)
                out.put("\t");
            out.put(cellText(row, column));
        }
        out.put("\n");
    }
}

struct Console {
    MemoryRowList rowList;
    QuietStatus status;
    ConsoleDialogs dialogs;
    NoMedia media;
    App app{rowList, status, dialogs, media};
    Console() { app.settings.applyStartValues(); }
};

// Opens a catalogue as the window's Open database does; false when it could not be read.
bool openCatalogue(Console& console, const std::string& path) {
    switch (openCatalogueFile(console.app, path).status) {
    case OpenStatus::Opened:
        return true;
    case OpenStatus::RefusedExtension:
        console.dialogs.showExtensionError();
        return false;
    case OpenStatus::NotOpened:
        console.dialogs.showMessage("The database could not be opened:\n" + path);
        return false;
    }
    return false;
}

int runInfo(const std::vector<std::string>& files) {
    if (files.empty())
        return badArguments("info needs at least one file");
    Output out;
    for (const std::string& file : files) {
        const SoundFileInfo info = readSoundFileInfo(file);
        out.put(file);
        for (std::int32_t n : {info.sizeBytes, info.channels, info.sampleRate, info.bitsPerSample,
                               info.durationMs}) {
            out.put("\t");
            out.put(std::to_string(n));
        }
        out.put("\n");
    }
    return 0;
}

int runList(const std::vector<std::string>& args) {
    Console console;
    std::optional<std::string> catalogue;
    for (const std::string& arg : args) {
        if (arg == "--bytes")
            console.app.settings.sizeInKilobytes = false;
        else if (arg.starts_with("--") || catalogue)
            return badArguments("list: unexpected argument " + arg);
        else
            catalogue = arg;
    }
    if (!catalogue)
        return badArguments("list needs a catalogue file");
    if (!openCatalogue(console, *catalogue))
        return 1;
    printRows(console.app.rows());
    return 0;
}

// The folder as the picker would give it: absolute, without a trailing separator.
std::string scanFolderFor(const std::string& folder) {
    std::string absolute = std::filesystem::absolute(folder).lexically_normal().string();
    while (!absolute.empty() && absolute.back() == pathSeparator)
        absolute.pop_back();
    return absolute;
}

int runScan(const std::vector<std::string>& args) {
    Console console;
    std::optional<std::string> cdTitle, into, output, folder;
    bool printAdded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (arg == "--cd") {
            if (!value(cdTitle))
                return badArguments("--cd needs a title");
        } else if (arg == "--into") {
            if (!value(into))
                return badArguments("--into needs a catalogue file");
        } else if (arg == "-o") {
            if (!value(output))
                return badArguments("-o needs a catalogue file");
        } else if (arg == "--no-subdirs") {
            console.app.settings.scanSubdirectories = false;
        } else if (arg == "--bytes") {
            console.app.settings.sizeInKilobytes = false;
        } else if (arg == "--rows") {
            printAdded = true;
        } else if (arg.starts_with("-") || folder) {
            return badArguments("scan: unexpected argument " + arg);
        } else {
            folder = arg;
        }
    }
    if (!folder)
        return badArguments("scan needs a folder");
    if (!output)
        return badArguments("scan needs -o OUT.kvd");
    if (into) {
        if (!openCatalogue(console, *into))
            return 1;
        console.app.rows().removeAll();
    }
    scanTree(console.app, scanFolderFor(*folder), cdTitle ? *cdTitle : "HDD");
    if (!writeCatalogueFile(*output, console.app.catalogue)) {
        std::cerr << "kalvendo-cli: The database could not be saved:\n" << *output << '\n';
        return 1;
    }
    if (printAdded)
        printRows(console.app.rows());
    return 0;
}

} // namespace

int runCli(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return badArguments("no command given");
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << usage;
        return 0;
    }
    if (command == "--version") {
        std::cout << "kalvendo-cli " << programVersion << '\n';
        return 0;
    }
    if (command == "info")
        return runInfo(args);
    if (command == "list")
        return runList(args);
    if (command == "scan")
        return runScan(args);
    return badArguments("unknown command " + command);
}

} // namespace kalvendo

int main(int argc, char** argv) {
    return kalvendo::runCli(argc, argv);
}
