/*
 * Runs the catalogue commands from a command line and turns their outcome into an exit code.
 * runCli deals with help and the version, then hands the remaining arguments to one run function,
 * which reads them completely before it opens a catalogue or scans. Commands that work on a
 * catalogue build a Console, an App with silent status fields and media, and load into it through
 * openCatalogue. Results go to standard output through Output, which holds them back until it is
 * full or finished; messages go straight to standard error. Code 2 stands for bad arguments, 1 for
 * work that failed or was interrupted.
 */
#include "analysis/facts_texts.h"
#include "app/analysis_job.h"
#include "app/app.h"
#include "app/duplicates.h"
#include "app/filter_job.h"
#include "app/memory_row_list.h"
#include "audio/sound_file_info.h"
#include "cli/console.h"
#include "core/filter_query.h"
#include "core/row_texts.h"
#include "core/version.h"
#include "fileops/relink.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/thread_priority.h"
#include "scan/scan.h"
#include "storage/catalogue_writer.h"
#include "storage/database_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace kalvendo {

// Standard error keeps messages out of the tab-separated lines that another program may be reading
// from standard output.
void ConsoleDialogs::showMessage(std::string_view text) {
    std::cerr << "kalvendo-cli: " << text << '\n';
}

void ConsoleDialogs::showExtensionError() {
    showMessage("Please choose a file with .kvd extension");
}

namespace {

// Goes to standard output when help is asked for, with code 0, and to standard error behind the
// reason when arguments are wrong.
constexpr const char* usage =
    "Usage:\n"
    "  kalvendo-cli info FILE...\n"
    "      For each sound file: path, size, channels, rate, bits, time in ms (tab-separated).\n"
    "  kalvendo-cli list [--bytes] [--filter QUERY] CATALOGUE.kvd\n"
    "      The rows of a catalogue in list order, ten tab-separated cells per line;\n"
    "      with --filter only the rows that match QUERY (below).\n"
    "  kalvendo-cli scan [--cd TITLE] [--no-subdirs] [--bytes] [--compressed] [--into IN.kvd]\n"
    "                    [--rows] [--threads N] [--no-analysis] -o OUT.kvd FOLDER\n"
    "      Scans FOLDER as the window's scan buttons do and writes the catalogue to OUT.kvd.\n"
    "      --compressed finds FLAC, Ogg and MP3 files too, as the option of the window does.\n"
    "      --threads N reads folders and headers ahead on N threads (1: all on one thread);\n"
    "      the catalogue is the same for every N. The new entries' sounds are then\n"
    "      analysed and their facts written beside OUT.kvd (OUT.kvd.facts); entries\n"
    "      brought in with --into keep the facts they had. --no-analysis leaves that out.\n"
    "  kalvendo-cli analyse [--threads N] CATALOGUE.kvd\n"
    "      Analyses the present files that have no facts or changed since, on N threads\n"
    "      of low priority, and writes the facts to CATALOGUE.kvd.facts. Progress goes\n"
    "      to standard error when it is a terminal.\n"
    "  kalvendo-cli facts CATALOGUE.kvd\n"
    "      A header line naming the columns, then the facts of every row in list order,\n"
    "      tab-separated (see kalvendo-cli(1)).\n"
    "  kalvendo-cli duplicates CATALOGUE.kvd\n"
    "      Rows whose sound another row has too, as GROUP, MEDIUM and FULL PATH\n"
    "      (tab-separated), the groups separated by a blank line.\n"
    "  kalvendo-cli relink --from OLD --to NEW [--medium M] -o OUT.kvd IN.kvd\n"
    "      Replaces the folder OLD by NEW in the entries of IN.kvd that lie in OLD or below\n"
    "      it (of medium M only, with --medium) and writes the catalogue to OUT.kvd.\n"
    "  kalvendo-cli --help\n"
    "  kalvendo-cli --version\n"
    "  --help after a command shows this text; -- ends the options.\n"
    "Exit codes: 0 done, 1 a file could not be read or written (standard output too)\n"
    "or the scan did not finish (nothing is written then), 2 bad arguments or a bad\n"
    "filter query.\n"
    "\n"
    "Filter queries (the window's Filter field takes the same): terms separated by\n"
    "blanks, all of which must hold. Letter case and marks are ignored as in the\n"
    "list's order (eclat finds \u00c9clat, strasse finds Stra\u00dfe); digits are compared as "
    "written.\n"
    "  WORD            Name, Path, Description, Medium or an embedded text holds it\n"
    "  \"two words\"     one text, blanks included\n"
    "  -TERM           the term must not hold\n"
    "  name:TEXT  path:TEXT  desc:TEXT   only that field holds TEXT\n"
    "  medium:TEXT     the whole medium is TEXT\n"
    "  rate:N  bits:N  ch:N  len:N  size:N   numbers: N, <N, <=N, >N, >=N or A-B\n"
    "      rate: in Hz, k for thousands (44.1k); bits: bits per sample;\n"
    "      ch: channels, mono (1) or stereo (2); len: seconds of the Time column;\n"
    "      size: bytes, k and m for 1024 and 1048576 (either case).\n"
    "  lufs:N  peak:N  tempo:N   facts of the sound: loudness in LUFS, sample peak\n"
    "      in dBFS (negative: lufs:<-20, peak:-6--1; silence is -inf), tempo in BPM\n"
    "  key:NOTE        root note: C#, Db (any octave), C4 or 60 (that note only)\n"
    "  loop:yes|no     the file says it is a loop, or not\n"
    "  dup:yes|no      another entry has the same sound, or none has\n"
    "  meta:TEXT       a text embedded in the file holds TEXT\n"
    "      Rows not analysed (kalvendo-cli analyse) match no term of facts.\n"
    "Examples:\n"
    "  kalvendo-cli list --filter 'kick 808' drums.kvd\n"
    "  kalvendo-cli list --filter 'bits:24 ch:mono len:<1' drums.kvd\n"
    "  kalvendo-cli list --filter 'snare -name:\"rim shot\" rate:>=48k size:<1m' drums.kvd\n";

// Returns the exit code, so that a run function can report and leave in one statement.
// onlyCatalogue ignores the result, and its callers return 2 themselves.
int badArguments(const std::string& why) {
    std::cerr << "kalvendo-cli: " << why << "\n\n" << usage;
    return 2;
}

// Standard output, buffered; a write that fails is remembered.
class Output {
  public:
    // A cell as one stretch of a line: TAB, CR, LF and the backslash as \t, \r, \n
    // and \\, so that one row stays one line of ten cells.
    void putCell(std::string_view text) {
        // Start of the stretch not yet put out. For a, TAB, b the loop puts "a" and the escape at
        // index 1 and moves this to 2; the "b" follows after the loop.
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The backslash is escaped too, so that a reader can tell a real TAB (\t) from a
            // backslash followed by a t (\\t).
            const char* escape = text[i] == '\t'   ? "\\t"
                                 : text[i] == '\r' ? "\\r"
                                 : text[i] == '\n' ? "\\n"
                                 : text[i] == '\\' ? "\\\\"
                                                   : nullptr;
            if (escape == nullptr)
                continue;
            put(text.substr(plain, i - plain));
            put(escape);
            plain = i + 1;
        }
        put(text.substr(plain));
    }
    void put(std::string_view text) {
        // Collected up to 1 MiB before it is written. The class has no destructor that writes the
        // rest, so printing must end in finish or the last stretch is lost.
        data_.append(text);
        if (data_.size() > (1 << 20))
            flush();
    }
    // Writes what is left; false, after a message, when any write failed.
    bool finish() {
        flush();
        // fflush stands first in the condition so that it runs even after an earlier failure; with
        // failed_ in front, the || would skip it.
        failed_ = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || failed_;
        if (failed_)
            std::cerr << "kalvendo-cli: standard output could not be written\n";
        return !failed_;
    }

  private:
    void flush() {
        // Here too the write comes before failed_, which once set stays set. With nothing
        // collected, 0 of 0 bytes are written, which is no failure.
        failed_ = std::fwrite(data_.data(), 1, data_.size(), stdout) != data_.size() || failed_;
        data_.clear();
    }

    std::string data_;
    bool failed_ = false;
};

// The caller lends one buffer for all its rows. Each cell is copied into out before the next
// cellView call gets the buffer again.
void printRow(Output& out, const Row& row, std::string& buffer) {
    for (int column = 0; column < ColumnCount; ++column) {
        if (column > 0)
            out.put("\t");
        out.putCell(cellView(row, column, buffer));
    }
    out.put("\n");
}

bool printRows(SortedRows& rows) {
    Output out;
    std::string buffer;
    const int count = rows.count();
    for (int i = 0; i < count; ++i)
        printRow(out, rows.at(i), buffer);
    return out.finish();
}

// The rows that match, looked for on the scan's threads.
bool printMatchingRows(SortedRows& rows, const FilterQuery& filter) {
    // Settling comes before the filter goes over the rows on several threads, and before settledAt
    // looks up the indexes that it returned.
    rows.settle();
    Output out;
    std::string buffer;
    const std::optional<std::vector<std::uint32_t>> matching =
        filterRows({rows, std::nullopt}, filter, defaultScanThreads());
    for (const std::uint32_t row : *matching)
        printRow(out, rows.settledAt(static_cast<int>(row)), buffer);
    return out.finish();
}

// app is built from references to the four members above it, so they must stay declared before it:
// members are built in this order and destroyed in reverse, so these outlive app.
struct Console {
    MemoryRowList rowList;
    QuietStatus status;
    ConsoleDialogs dialogs;
    NoMedia media;
    App app{rowList, status, dialogs, media};
    // Runs before a command reads its options, so that --bytes or --no-subdirs change the start
    // values and are not overwritten by them.
    Console() { app.settings.applyStartValues(); }
};

// Opens a catalogue as the window's Open database does; false when it could not be read.
bool openCatalogue(Console& console, const std::string& path) {
    // A failure has already been reported when this returns false, so callers only leave with code
    // 1.
    const OpenResult result = openCatalogueFile(console.app, path);
    switch (result.status) {
    case OpenStatus::Opened:
        return true;
    case OpenStatus::RefusedExtension:
        console.dialogs.showExtensionError();
        return false;
    case OpenStatus::NotOpened:
    case OpenStatus::NotACatalogue:
        console.dialogs.showMessage(openFailureMessage(result.status, path));
        return false;
    }
    return false;
}

int runInfo(std::vector<std::string> files) {
    // Only the first "--" is dropped; a second one counts as a file name. Other arguments that
    // begin with a dash are file names here as well, since info has no options of its own.
    if (const auto end = std::find(files.begin(), files.end(), "--"); end != files.end())
        files.erase(end);
    if (files.empty())
        return badArguments("info needs at least one file");
    Output out;
    bool allOpened = true;
    for (const std::string& file : files) {
        // A file that cannot be opened reads as zeros, as in the window, and is named.
        if (!canOpenForReading(file)) {
            std::cerr << "kalvendo-cli: " << file << " could not be opened\n";
            allOpened = false;
        }
        const SoundFileInfo info = readSoundFileInfo(file);
        out.put(file);
        for (std::int32_t n : {info.sizeBytes, info.channels, info.sampleRate, info.bitsPerSample,
                               info.durationMs}) {
            out.put("\t");
            out.put(std::to_string(n));
        }
        out.put("\n");
    }
    // finish comes first so that the lines collected are written even when a file could not be
    // opened.
    return out.finish() && allOpened ? 0 : 1;
}

int runList(const std::vector<std::string>& args) {
    Console console;
    std::optional<std::string> catalogue, filterText;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--bytes") {
            console.app.settings.sizeInKilobytes = false;
        } else if (!optionsEnded && arg == "--filter") {
            // The next argument is taken whatever it begins with, because a query may start with a
            // minus: --filter -kick looks for rows without "kick".
            if (i + 1 >= args.size())
                return badArguments("--filter needs a query");
            filterText = args[++i];
        } else if ((!optionsEnded && arg.starts_with("-")) || catalogue) {
            // Reached by an unknown option, a lone "-" included, and by a second catalogue. After
            // "--" only the second catalogue is refused, so a file whose name begins with a dash
            // can be given there.
            return badArguments("list: unexpected argument " + arg);
        } else {
            catalogue = arg;
        }
    }
    if (!catalogue)
        return badArguments("list needs a catalogue file");
    // The query is read before the catalogue, so that a wrong one costs no load.
    FilterQuery filter;
    // Tests whether the option was given, not whether its text is empty: an empty query still goes
    // through the parser and the filtering print.
    if (filterText) {
        auto parsed = FilterQuery::parse(*filterText);
        if (const auto* error = std::get_if<FilterError>(&parsed)) {
            // A bad query gets the parser's message alone, without the long usage text that
            // badArguments would add.
            std::cerr << "kalvendo-cli: " << error->message() << '\n';
            return 2;
        }
        filter = std::move(std::get<FilterQuery>(parsed));
    }
    if (!openCatalogue(console, *catalogue))
        return 1;
    const bool printed =
        filterText ? printMatchingRows(console.app.rows(), filter) : printRows(console.app.rows());
    return printed ? 0 : 1;
}

// The folder as the picker would give it: absolute, without a trailing separator,
// found through the file system (so "lnk/.." is the folder above the link's
// target). Nothing when it names no existing folder.
std::optional<std::string> scanFolderFor(const std::string& folder) {
    std::optional<std::string> resolved = resolvedFolder(folder);
    // A path of separators only, such as "/", ends as an empty string. That is still a value, so
    // the caller does not take it for a missing folder.
    while (resolved && !resolved->empty() && resolved->back() == pathSeparator)
        resolved->pop_back();
    return resolved;
}

constexpr int maxScanThreads = 64;

bool parseThreadCount(const std::string& text, int& threads) {
    // Three digits at most keep stoi from throwing or overflowing. "007" passes as 7, "0" and "65"
    // fail the range below, and "0064" is already too long.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int n = std::stoi(text);
    if (n < 1 || n > maxScanThreads)
        return false;
    // Written only on success, so the caller's default survives a refused text.
    threads = n;
    return true;
}

// Analyses what needs it, the progress on standard error when it is a terminal.
// False, after a message, when it was interrupted; the facts done so far are kept.
bool analyseCatalogue(Console& console, int threads) {
    // Only files that need it become tasks. With none, total is 0, no progress is shown and the
    // result is true.
    AnalysisJob job(tasksNeedingAnalysis(console.app.catalogue, console.app.facts), threads);
    const bool showProgress = standardErrorIsTerminal() && job.total() > 0;
    while (!job.finished()) {
        // The interrupt flag is looked at once per round, about every 50 ms. After cancel the loop
        // goes on until the job reports that it has finished, still collecting what was done.
        if (stopOnInterrupt().load())
            job.cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        putOutcomes(console.app.facts, job.takeResults());
        if (showProgress)
            std::cerr << "\rAnalysing " << job.done() << " of " << job.total() << std::flush;
    }
    job.wait();
    // Collects the results that came in between the last round and the end of the job; without
    // this they would be missing from the facts file.
    putOutcomes(console.app.facts, job.takeResults());
    // The progress rewrites one line with \r, so a line end is needed before a message can follow.
    if (showProgress)
        std::cerr << '\n';
    // A cancel that came too late to leave files undone is no interruption: 10 of 10 done returns
    // true, 7 of 10 returns false.
    if (job.cancelled() && job.done() < job.total()) {
        console.dialogs.showMessage("The analysis was interrupted after " +
                                    std::to_string(job.done()) + " of " +
                                    std::to_string(job.total()) + " files.");
        return false;
    }
    return true;
}

// Writes the facts beside the catalogue file; false, after a message, when it failed.
bool writeFacts(Console& console, const std::string& cataloguePath) {
    // The facts file gets its name from the catalogue's path, so the two stay side by side. scan
    // passes the path of the new catalogue, analyse that of the one it opened.
    const std::string path = factsFilePath(cataloguePath);
    const FactsFileStatus status = writeFactsFile(path, console.app.catalogue, console.app.facts);
    if (status == FactsFileStatus::Done)
        return true;
    console.dialogs.showMessage(factsFileMessage(status, path, true));
    return false;
}

// The catalogue named by the only argument, opened; nullopt after a message.
std::optional<std::string> onlyCatalogue(const std::vector<std::string>& args,
                                         const std::string& command, int& threads) {
    // Only reads the arguments; the caller opens the path. threads doubles as a switch: a command
    // that passes 0 does not know --threads, which is then refused as an unexpected argument.
    std::optional<std::string> catalogue;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--threads" && threads > 0) {
            // The length is tested first, so that args[++i] is not reached when --threads is the
            // last argument. Given twice, the later number counts.
            if (i + 1 >= args.size() || !parseThreadCount(args[++i], threads)) {
                badArguments("--threads needs a number from 1 to " +
                             std::to_string(maxScanThreads));
                return std::nullopt;
            }
        } else if ((!optionsEnded && arg.starts_with("-")) || catalogue) {
            badArguments(command + ": unexpected argument " + arg);
            return std::nullopt;
        } else {
            catalogue = arg;
        }
    }
    // Reports and then falls through to return the empty optional, which the callers turn into
    // code 2.
    if (!catalogue)
        badArguments(command + " needs a catalogue file");
    return catalogue;
}

int runAnalyse(const std::vector<std::string>& args) {
    int threads = defaultAnalysisThreads();
    const std::optional<std::string> catalogue = onlyCatalogue(args, "analyse", threads);
    if (!catalogue)
        return 2;
    Console console;
    // This command prints no rows, so none are built while the catalogue loads. It must come
    // before openCatalogue; runFacts and runDuplicates leave it out because they print rows.
    console.app.rows().dropAdditions(true);
    if (!openCatalogue(console, *catalogue))
        return 1;
    const bool analysed = analyseCatalogue(console, threads);
    // The facts are written first, whatever analysed says, so an interrupted run keeps its
    // finished files and still ends with code 1. The next run then has only the rest to do.
    return writeFacts(console, *catalogue) && analysed ? 0 : 1;
}

// A text in one cell: tabs and line ends become blanks.
std::string cellText(std::string text) {
    // Unlike Output::putCell this cannot be undone: a TAB and a blank look alike afterwards. It
    // keeps the number of columns right, and the text stays readable.
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Three columns for the entry and 21 from factsCells. A new column needs its name here, its value
// at the same place in cells and a new count in both assign calls.
constexpr const char* factsHeader =
    "NAME\tFOLDER\tMEDIUM\tSTATUS\tLOUDNESS\tLOUDNESS_KIND\tPEAK\tFRAMES\tTEMPO\tBEATS"
    "\tROOT_NOTE\tLOOP\tROOT_KEY\tLOOP_POINTS\tCUES\tHASH\tDESCRIPTION\tORIGINATOR"
    "\tORIGINATION_DATE\tTITLE\tCOMMENT\tARTIST\tGENRE\tKEYWORDS\n";

// Gives the 21 cells after MEDIUM, each led by its tab, so the caller appends the result directly.
// No record leaves all of them empty; a record that is not decoded says so in STATUS only.
std::string factsCells(const FactsRecord* record) {
    std::vector<std::string> cells;
    if (!record) {
        cells.assign(21, "");
    } else if (!isDecoded(*record)) {
        cells.assign(21, "");
        cells[0] = "undecodable";
    } else {
        const SoundFacts& f = record->facts;
        const EmbeddedMetadata& m = f.embedded;
        // Negative stands for "not known" and gives an empty cell, while 0 is printed. Beats
        // differ: there 0 gives an empty cell too.
        auto number = [](int n) { return n >= 0 ? std::to_string(n) : std::string(); };
        std::string loops, cues;
        // Several loops share one cell, start and end joined by a dash and loops by commas:
        // 0-4800,9600-14400. Cues are listed the same way.
        for (const auto& loop : m.loops)
            loops += (loops.empty() ? "" : ",") + std::to_string(loop.start) + "-" +
                     std::to_string(loop.end);
        for (std::int64_t cue : m.cues)
            cues += (cues.empty() ? "" : ",") + std::to_string(cue);
        cells = {"analysed",
                 levelText(f.loudnessLufs),
                 f.loudnessIsMomentary ? "momentary" : "integrated",
                 levelText(f.peakDb),
                 std::to_string(f.frames),
                 tempoText(m.tempo),
                 m.beats > 0 ? std::to_string(m.beats) : "",
                 number(m.rootNote),
                 loopText(m.loop),
                 number(m.rootKey),
                 loops,
                 cues,
                 hashText(f.hash),
                 m.description,
                 m.originator,
                 m.originationDate,
                 m.title,
                 m.comment,
                 m.artist,
                 m.genre,
                 m.keywords};
    }
    std::string line;
    // The texts embedded in a file may hold line ends, so each cell is cleaned here before it
    // joins the line.
    for (std::string& cell : cells)
        line += "\t" + cellText(std::move(cell));
    return line;
}

int runFacts(const std::vector<std::string>& args) {
    // Zero makes onlyCatalogue refuse --threads, which has no use in this command.
    int noThreads = 0;
    const std::optional<std::string> catalogue = onlyCatalogue(args, "facts", noThreads);
    if (!catalogue)
        return 2;
    Console console;
    if (!openCatalogue(console, *catalogue))
        return 1;
    Output out;
    out.put(factsHeader);
    SortedRows& rows = console.app.rows();
    for (int i = 0; i < rows.count(); ++i) {
        const SampleRecord& entry = rows.at(i).entry();
        out.put(cellText(entry.fileName.str()) + "\t" + cellText(entry.folderPath.str()) + "\t" +
                cellText(entry.medium.str()));
        // findOf gives a null pointer for an entry without facts; factsCells turns that into empty
        // cells, so the row keeps all its columns.
        out.put(factsCells(console.app.facts.findOf(entry)));
        out.put("\n");
    }
    return out.finish() ? 0 : 1;
}

int runDuplicates(const std::vector<std::string>& args) {
    int noThreads = 0;
    const std::optional<std::string> catalogue = onlyCatalogue(args, "duplicates", noThreads);
    if (!catalogue)
        return 2;
    Console console;
    if (!openCatalogue(console, *catalogue))
        return 1;
    Output out;
    SortedRows& rows = console.app.rows();
    // The groups hold row numbers of the list, which rows.at takes below, so the list must not
    // change in between.
    const std::vector<std::vector<int>> groups = duplicateGroups(rows, console.app.facts);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The blank line goes before each group but the first, so the output neither begins nor
        // ends with one.
        if (g > 0)
            out.put("\n");
        for (int row : groups[g]) {
            const SampleRecord& entry = rows.at(row).entry();
            out.put(std::to_string(g + 1) + "\t" + entry.medium.str() + "\t" +
                    joinPath(entry.folderPath, entry.fileName) + "\n");
        }
    }
    return out.finish() ? 0 : 1;
}

int runScan(const std::vector<std::string>& args) {
    Console console;
    std::optional<std::string> cdTitle, into, output, folder;
    bool printAdded = false, optionsEnded = false, analyse = true;
    int threads = defaultScanThreads();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after an option and moves the loop's own i past it. False means that
        // the option stood last. The argument may begin with a dash.
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        // Tested before the options, so that after "--" even "-o" is taken as the folder; a second
        // argument there is an error.
        if (optionsEnded) {
            if (folder)
                return badArguments("scan: unexpected argument " + arg);
            folder = arg;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--cd") {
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
        } else if (arg == "--compressed") {
            console.app.settings.compressedFiles = true;
        } else if (arg == "--rows") {
            printAdded = true;
        } else if (arg == "--no-analysis") {
            analyse = false;
        } else if (arg == "--threads") {
            std::optional<std::string> count;
            if (!value(count) || !parseThreadCount(*count, threads))
                return badArguments("--threads needs a number from 1 to " +
                                    std::to_string(maxScanThreads));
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
    // Checked before the scan, so that a wrong name does not cost the whole run. The comparison is
    // in upper case, so out.kvd and OUT.KVD both pass.
    if (upperCaseExtension(*output) != "KVD") {
        console.dialogs.showExtensionError();
        return 2;
    }
    const std::optional<std::string> scanFolder = scanFolderFor(*folder);
    if (!scanFolder) {
        console.dialogs.showMessage("There is no folder " + *folder);
        return 1;
    }
    // Rows are built only to be printed: those of the scan, with --rows.
    SortedRows& rows = console.app.rows();
    // Set before the catalogue of --into is opened, so that its rows are not built; with --rows
    // the call further down switches building on again for the scan alone.
    rows.dropAdditions(true);
    if (into && !openCatalogue(console, *into))
        return 1;
    // The catalogue brought in is written back over only as it was read.
    const std::optional<FileVersion> intoVersion =
        into ? console.app.knownVersionOf(*into) : std::nullopt;
    // True when input and output are one file, by equal path text or by file identity. The second
    // catches two spellings such as a.kvd and ./a.kvd. It is settled before the scan and later
    // decides how the catalogue is written.
    const bool writesBack =
        into && (*into == *output || (intoVersion && fileVersion(*output) &&
                                      fileVersion(*output)->identity == intoVersion->identity));
    rows.dropAdditions(!printAdded);
    // A scan that did not finish is no catalogue of the folder: it is not written.
    const ScanResult scanned =
        scanTree(console.app, *scanFolder, cdTitle ? *cdTitle : "HDD", threads, &stopOnInterrupt());
    // A folder that could not be read is named but does not by itself stop the run; only an
    // incomplete scan does.
    for (const std::string& notRead : foldersNotRead(scanned))
        console.dialogs.showMessage(notRead);
    if (!scanned.complete) {
        console.dialogs.showMessage(whyTheScanStopped(scanned) + " Nothing was written to " +
                                    *output);
        return 1;
    }
    // With --no-analysis this counts as done. An interrupted analysis does not stop the catalogue
    // from being written, it only changes the exit code.
    const bool analysed = !analyse || analyseCatalogue(console, threads);
    // Writing over the --into file passes on the version it had when read, and can answer
    // ChangedOnDisk. Any other output is written without that comparison and gives only Written or
    // Failed.
    const CatalogueWrite written =
        writesBack ? writeCatalogueFileOver(*output, console.app.catalogue, intoVersion)
        : writeCatalogueFile(*output, console.app.catalogue) ? CatalogueWrite::Written
                                                             : CatalogueWrite::Failed;
    if (written == CatalogueWrite::ChangedOnDisk) {
        console.dialogs.showMessage(
            "The database was changed by another program since it was opened.\n"
            "Nothing was written to " +
            *output);
        return 1;
    }
    if (written == CatalogueWrite::Failed) {
        std::cerr << "kalvendo-cli: The database could not be saved:\n" << *output << '\n';
        return 1;
    }
    // The facts are written even with --no-analysis or after an interruption, so those brought in
    // by --into reach the new catalogue. Rows are printed only when this step and the analysis
    // succeeded.
    if (!writeFacts(console, *output) || !analysed)
        return 1;
    if (printAdded && !printRows(console.app.rows()))
        return 1;
    return 0;
}

// Declared ahead because runRelink uses it above its definition.
int printText(std::string_view text);

int runRelink(const std::vector<std::string>& args) {
    Console console;
    std::optional<std::string> from, to, medium, output, input;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (arg == "--from" || arg == "--to" || arg == "--medium" || arg == "-o")) {
            // The condition above lets only four names in, so the last case can only be --medium.
            // An option given twice keeps its later value.
            std::optional<std::string>& into = arg == "--from" ? from
                                               : arg == "--to" ? to
                                               : arg == "-o"   ? output
                                                               : medium;
            if (!value(into))
                return badArguments(arg + " needs a value");
        } else if ((!optionsEnded && arg.starts_with("-")) || input) {
            return badArguments("relink: unexpected argument " + arg);
        } else {
            input = arg;
        }
    }
    if (!from || !to)
        return badArguments("relink needs --from OLD and --to NEW");
    if (!output)
        return badArguments("relink needs -o OUT.kvd");
    if (!input)
        return badArguments("relink needs a catalogue file");
    // Only a count is printed at the end, so no rows are built for the catalogue.
    console.app.rows().dropAdditions(true);
    if (!openCatalogue(console, *input))
        return 1;
    // has_value tells an absent --medium from one given with an empty text; value_or alone would
    // make the two look the same.
    const RelinkScope scope =
        relinkScope({*from, *to, medium.has_value()}, {std::string(), medium.value_or("")});
    // Changes the entries in memory only; IN.kvd is touched only if -o names it. When nothing
    // matches, the catalogue is still written and "0 entries relinked" is printed with code 0.
    const std::int64_t changed = relinkEntries(console.app, scope);
    if (!writeCatalogueFile(*output, console.app.catalogue)) {
        std::cerr << "kalvendo-cli: The database could not be saved:\n" << *output << '\n';
        return 1;
    }
    return printText(std::to_string(changed) + " entries relinked\n");
}

bool asksForHelp(const std::vector<std::string>& args) {
    // Looks at all arguments up to "--", the values of options included, so list --filter --help
    // shows the usage. After "--" the word is an ordinary argument: info -- --help reads a file of
    // that name.
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

// Goes through Output, so that help or the version ends with code 1 when standard output cannot be
// written.
int printText(std::string_view text) {
    Output out;
    out.put(text);
    return out.finish() ? 0 : 1;
}

} // namespace

int runCli(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return badArguments("no command given");
    const std::string command = args.front();
    args.erase(args.begin());
    // Help is settled before the command name is looked at, so even an unknown command followed by
    // --help prints the usage and ends with 0.
    if (command == "--help" || command == "-h" || command == "help" || asksForHelp(args))
        return printText(usage);
    // Known only as the first argument; behind a command, --version is left to that command's own
    // reading of its arguments.
    if (command == "--version")
        return printText(std::string("kalvendo-cli ") + programVersion + "\n");
    if (command == "info")
        return runInfo(args);
    if (command == "list")
        return runList(args);
    if (command == "analyse")
        return runAnalyse(args);
    if (command == "facts")
        return runFacts(args);
    if (command == "duplicates")
        return runDuplicates(args);
    if (command == "scan")
        return runScan(args);
    if (command == "relink")
        return runRelink(args);
    return badArguments("unknown command " + command);
}

} // namespace kalvendo

int main(int argc, char** argv) {
    return kalvendo::runCli(argc, argv);
}
