#pragma once

#include "core/catalogue.h"
#include "platform/file_system.h"

#include <optional>
#include <string>

namespace kalvendo {

// Writes the catalogue, head to tail, as a count line and one line of eleven
// comma-separated fields per entry with a non-empty fileName, each line ended by
// CR LF. When some text holds a comma where the format cannot carry one, a line
// break, or a leading blank in a fileName, the count line is followed by
// " escaped" and every text is written with "%", ",", CR and LF as %25, %2C, %0D
// and %0A. The file is written beside the target and moved over it only once it
// is complete and on disk; what earlier saves of the file left behind when they
// were killed is removed then. False when the file could not be written; the old
// file is then as it was. written gets the version of the new file.
bool writeCatalogueFile(const std::string& path, const Catalogue& catalogue,
                        std::optional<FileVersion>* written = nullptr);

enum class CatalogueWrite { Written, Failed, ChangedOnDisk };
// The same, moving the new file in only while the file at path is still the
// version expected (nothing: no file there); ChangedOnDisk when it is not, and the
// file is then left as another program made it.
CatalogueWrite writeCatalogueFileOver(const std::string& path, const Catalogue& catalogue,
                                      const std::optional<FileVersion>& expected,
                                      std::optional<FileVersion>* written = nullptr);

// Whether the catalogue needs the escaped form to come back as written.
bool catalogueNeedsEscaping(const Catalogue& catalogue);

} // namespace kalvendo
