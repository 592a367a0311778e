/*
 * Turns a catalogue into its text file: a count line, then a comma-separated line for each entry
 * that has a fileName. A first pass looks for texts that need escaping, because the count line
 * announces the form before any entry is written. The list is then cut into stretches that worker
 * threads format independently, each into its own string, while one more thread writes the
 * previous round in catalogue order. All output goes to a replacement file that is committed only
 * after the last write succeeded. The two public write functions share this path and differ in
 * whether the commit first compares the target with an expected version.
 */
#include "storage/catalogue_writer.h"

#include "platform/file_system.h"
#include "storage/catalogue_fields.h"

#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kalvendo {

namespace {

// Whether a text holds a line break, or a comma where commaEnds says it would end the field.
bool holdsBreakOrComma(std::string_view text, bool commaEnds) {
    // A "%" does not count here: the plain form writes it as it stands, and it becomes %25 only
    // once something else forces escaping.
    for (const char c : text)
        if (c == '\n' || c == '\r' || (commaEnds && c == ','))
            return true;
    return false;
}

// Used on one thread each: texts are told apart by their storage and not held, so
// that no count of a shared text changes.
class EscapeCheck {
  public:
    bool needed(const SampleRecord& r) {
        // Such an entry is not written at all, so its other texts must not force the escaped form.
        if (r.fileName.empty())
            return false;
        if (isCatalogueWhiteSpace(r.fileName.view().front()))
            return true;
        for (std::size_t i = 0; i < catalogueFieldCount; ++i) {
            const CatalogueField& field = catalogueFields[i];
            // Number fields have no text member and are skipped, as digits and a sign can hold
            // neither a comma nor a break.
            if (field.text != nullptr && textNeeds(i, r.*field.text, field))
                return true;
        }
        return false;
    }

  private:
    // Texts shared by many entries are looked at once.
    bool textNeeds(std::size_t i, const SharedText& text, const CatalogueField& field) {
        if (!field.shared)
            return holdsBreakOrComma(text, field.commaEnds);
        // Compared by storage, not by content, and only with the text before it: the run A, A, B,
        // A is scanned three times. Equal texts in different storage merely cost another scan.
        if (text.storageKey() != last_[i]) {
            last_[i] = text.storageKey();
            lastNeeds_[i] = holdsBreakOrComma(text, field.commaEnds);
        }
        return lastNeeds_[i];
    }

    // One slot per field, so that the shared texts of one entry do not push each other out.
    std::array<std::uintptr_t, catalogueFieldCount> last_{};
    std::array<bool, catalogueFieldCount> lastNeeds_{};
};

// The text of some lines, made in memory and written in one go.
class LineBuffer {
  public:
    // Holds a reference and only appends: the string must outlive the buffer, and emptying it is
    // the caller's part.
    explicit LineBuffer(std::string& data) : data_(data) {}
    void put(std::string_view text) { data_.append(text); }
    void put(char c) { data_.push_back(c); }
    void putNumber(std::int32_t value) {
        // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
        // room. No terminator is written; the length comes from result.ptr.
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    }
    void putText(std::string_view text, bool escaped, bool isFileName) {
        if (!escaped) {
            put(text);
            return;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const bool leadingBlank = isFileName && i == 0 && isCatalogueWhiteSpace(c);
            // "%" is escaped too, so that a text that really contains "%2C" is written as "%252C"
            // and stays distinct from a comma. Of several leading blanks in a fileName only the
            // first is coded.
            if (c == '%' || c == ',' || c == '\r' || c == '\n' || leadingBlank) {
                static const char hex[] = "0123456789ABCDEF";
                // Unsigned, so that both hex indices stay within 0 to 15 where char is signed. A
                // comma, 0x2C, gives 2 and 12, hence "%2C".
                const auto byte = static_cast<unsigned char>(c);
                const char code[3] = {'%', hex[byte >> 4], hex[byte & 15]};
                put(std::string_view(code, 3));
            } else {
                put(c);
            }
        }
    }

  private:
    std::string& data_;
};

template <std::size_t I> void writeField(LineBuffer& out, const SampleRecord& r, bool escaped) {
    constexpr CatalogueField field = catalogueFields[I];
    if constexpr (I > 0)
        out.put(',');
    if constexpr (field.text != nullptr)
        out.putText(r.*field.text, escaped, I == 0);
    else
        out.putNumber(r.*field.number);
}

void writeEntry(LineBuffer& out, const SampleRecord& r, bool escaped) {
    // The fold runs left to right, so the fields come out in the order of catalogueFields.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (writeField<I>(out, r, escaped), ...);
    }
    (std::make_index_sequence<catalogueFieldCount>());
    out.put("\r\n");
}

// Entries are formatted in stretches of this many, each on one thread.
constexpr std::size_t stretchEntries = 8192;

// The first entry of every stretch.
std::vector<Catalogue::Position> stretchStarts(const Catalogue& catalogue) {
    std::vector<Catalogue::Position> starts;
    // With 20000 entries the starts are entries 0, 8192 and 16384, and 20000 / 8192 + 1 reserves
    // exactly three.
    starts.reserve(static_cast<std::size_t>(catalogue.count()) / stretchEntries + 1);
    std::size_t i = 0;
    for (Catalogue::Position p = catalogue.getHeadPosition(); p; ++i) {
        if (i % stretchEntries == 0)
            starts.push_back(p);
        catalogue.getNext(p);
    }
    return starts;
}

bool needsEscaping(const Catalogue& catalogue, const std::vector<Catalogue::Position>& starts) {
    // Tasks only ever set this to true, so their order does not matter, and the others stop early
    // once it is set.
    std::atomic<bool> needed{false};
    runTasks(starts.size(), workerThreads(), [&](std::size_t s) {
        EscapeCheck check;
        Catalogue::Position p = starts[s];
        for (std::size_t i = 0; i < stretchEntries && p && !needed.load(); ++i)
            if (check.needed(catalogue.getNext(p)))
                needed.store(true);
    });
    return needed.load();
}

void formatStretch(std::string& text, const Catalogue& catalogue, Catalogue::Position p,
                   bool escaped) {
    // The string comes back from an earlier round with its old lines still in it.
    text.clear();
    LineBuffer out(text);
    // Entries without a fileName count towards the stretch although they write nothing; otherwise
    // this would run into the next stretch and write its entries twice.
    for (std::size_t i = 0; i < stretchEntries && p; ++i)
        if (const SampleRecord& r = catalogue.getNext(p); !r.fileName.empty())
            writeEntry(out, r, escaped);
}

// Joins the thread when it goes, also when an exception passes.
struct Joined {
    // Destroying a thread that is still joinable would end the program.
    std::thread thread;
    Joined() = default;
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;
    ~Joined() { join(); }
    void join() {
        if (thread.joinable())
            thread.join();
    }
};

// Stretches are formatted a round at a time on several threads while the round
// before is written by another, so that formatting and writing overlap and every
// write is large.
bool writeEntries(RawFile& file, const Catalogue& catalogue) {
    const std::vector<Catalogue::Position> starts = stretchStarts(catalogue);
    const bool escaped = needsEscaping(catalogue, starts);
    std::string countLine;
    LineBuffer head(countLine);
    head.putNumber(catalogue.count());
    if (escaped)
        head.put(escapedMarker);
    head.put("\r\n");
    const int threads = workerThreads();
    // Two stretches per thread: with 4 threads a round is 8 stretches, up to 65536 entries.
    const std::size_t round = static_cast<std::size_t>(threads) * 2;
    std::vector<std::string> filling(round), writing(round);
    // Read here only while no writer runs.
    bool written = file.writeAll(countLine.data(), countLine.size());
    if (!written)
        return false;
    std::size_t toWrite = 0;
    // Declared after the strings and the flag its thread refers to, so that it is destroyed, and
    // joined, before them.
    Joined writer;
    for (std::size_t first = 0; first < starts.size(); first += round) {
        const std::size_t n = std::min(round, starts.size() - first);
        runTasks(n, threads, [&](std::size_t i) {
            formatStretch(filling[i], catalogue, starts[first + i], escaped);
        });
        // Only after this join may the flag be read and the strings be swapped, as the writer uses
        // both.
        writer.join();
        if (!written)
            break;
        filling.swap(writing);
        toWrite = n;
        // toWrite is captured by value; the strings and the flag are shared by reference until the
        // next join.
        writer.thread = std::thread([&file, &writing, &written, toWrite] {
            for (std::size_t i = 0; i < toWrite && written; ++i)
                written = file.writeAll(writing[i].data(), writing[i].size());
        });
    }
    // The last round is still being written when the loop ends.
    writer.join();
    return written;
}

} // namespace

bool catalogueNeedsEscaping(const Catalogue& catalogue) {
    return needsEscaping(catalogue, stretchStarts(catalogue));
}

namespace {

// expected: nothing when any file at path may be replaced.
CatalogueWrite writeCatalogue(const std::string& path, const Catalogue& catalogue,
                              const std::optional<FileVersion>* expected,
                              std::optional<FileVersion>* written) {
    try {
        std::optional<FileReplacement> replacement = FileReplacement::begin(path);
        if (!replacement)
            return CatalogueWrite::Failed;
        if (!writeEntries(replacement->file(), catalogue))
            return CatalogueWrite::Failed;
        // A null pointer commits over whatever is there, while an optional without a value still
        // demands that no file exists. Changed can only come from commitOver.
        const FileReplacement::Commit commit = expected ? replacement->commitOver(*expected)
                                               : replacement->commit()
                                                   ? FileReplacement::Commit::Done
                                                   : FileReplacement::Commit::Failed;
        if (commit != FileReplacement::Commit::Done)
            return commit == FileReplacement::Commit::Changed ? CatalogueWrite::ChangedOnDisk
                                                              : CatalogueWrite::Failed;
        if (written)
            *written = replacement->committedVersion();
        replacement->removeLeftovers();
        return CatalogueWrite::Written;
    } catch (const std::exception&) {
        // out of memory, or no thread to be had: the old file stays as it was
        return CatalogueWrite::Failed;
    }
}

} // namespace

bool writeCatalogueFile(const std::string& path, const Catalogue& catalogue,
                        std::optional<FileVersion>* written) {
    return writeCatalogue(path, catalogue, nullptr, written) == CatalogueWrite::Written;
}

CatalogueWrite writeCatalogueFileOver(const std::string& path, const Catalogue& catalogue,
                                      const std::optional<FileVersion>& expected,
                                      std::optional<FileVersion>* written) {
    // The address is never null, so the version check also takes place when expected is empty.
    return writeCatalogue(path, catalogue, &expected, written);
}

} // namespace kalvendo
