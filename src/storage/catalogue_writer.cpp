#include "storage/catalogue_writer.h"

#include "platform/file_system.h"
#include "storage/catalogue_fields.h"

#include <charconv>
#include <exception>
#include <utility>

namespace kalvendo {

namespace {

// Whether a text holds a line break, or a comma where commaEnds says it would end the field.
bool holdsBreakOrComma(std::string_view text, bool commaEnds) {
    for (const char c : text)
        if (c == '\n' || c == '\r' || (commaEnds && c == ','))
            return true;
    return false;
}

class EscapeCheck {
  public:
    bool needed(const SampleRecord& r) {
        if (r.fileName.empty())
            return false;
        if (isCatalogueWhiteSpace(r.fileName.view().front()))
            return true;
        for (std::size_t i = 0; i < catalogueFieldCount; ++i) {
            const CatalogueField& field = catalogueFields[i];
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
        if (!text.sameStorage(last_[i])) {
            last_[i] = text;
            lastNeeds_[i] = holdsBreakOrComma(text, field.commaEnds);
        }
        return lastNeeds_[i];
    }

    std::array<SharedText, catalogueFieldCount> last_;
    std::array<bool, catalogueFieldCount> lastNeeds_{};
};

class LineBuffer {
  public:
    explicit LineBuffer(RawFile& file) : file_(file) { data_.reserve(capacity); }
    void put(std::string_view text) {
        if (data_.size() + text.size() > capacity && !drain())
            return;
        if (text.size() > capacity) {
            failed_ = failed_ || !file_.writeAll(text.data(), text.size());
            return;
        }
        data_.append(text);
    }
    void put(char c) { put(std::string_view(&c, 1)); }
    void putNumber(std::int32_t value) {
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
            if (c == '%' || c == ',' || c == '\r' || c == '\n' || leadingBlank) {
                static const char hex[] = "0123456789ABCDEF";
                const auto byte = static_cast<unsigned char>(c);
                const char code[3] = {'%', hex[byte >> 4], hex[byte & 15]};
                put(std::string_view(code, 3));
            } else {
                put(c);
            }
        }
    }
    bool drain() {
        if (!failed_ && !data_.empty())
            failed_ = !file_.writeAll(data_.data(), data_.size());
        data_.clear();
        return !failed_;
    }

  private:
    static constexpr std::size_t capacity = 1 << 20;
    RawFile& file_;
    std::string data_;
    bool failed_ = false;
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
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (writeField<I>(out, r, escaped), ...);
    }
    (std::make_index_sequence<catalogueFieldCount>());
    out.put("\r\n");
}

void writeEntries(LineBuffer& out, const Catalogue& catalogue, bool escaped) {
    out.putNumber(catalogue.count());
    if (escaped)
        out.put(escapedMarker);
    out.put("\r\n");
    for (const SampleRecord& r : catalogue)
        if (!r.fileName.empty())
            writeEntry(out, r, escaped);
}

} // namespace

bool catalogueNeedsEscaping(const Catalogue& catalogue) {
    EscapeCheck check;
    for (const SampleRecord& r : catalogue)
        if (check.needed(r))
            return true;
    return false;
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
        LineBuffer out(replacement->file());
        writeEntries(out, catalogue, catalogueNeedsEscaping(catalogue));
        if (!out.drain())
            return CatalogueWrite::Failed;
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
        return CatalogueWrite::Failed; // out of memory: the old file stays as it was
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
    return writeCatalogue(path, catalogue, &expected, written);
}

} // namespace kalvendo
