#pragma once

#include "analysis/facts_table.h"
#include "core/catalogue.h"

#include <string>
#include <string_view>

namespace kalvendo {

// The facts of a catalogue's sounds live in an SQLite file beside it, named after it
// with ".facts" added: drums.kvd keeps its facts in drums.kvd.facts. The catalogue
// file itself is never changed by them, so a reader that knows nothing of facts
// reads it as before. The facts file holds one table, facts, with one row per
// (medium, folder, name) and the size and modification time the file had when it
// was analysed; its application id marks it as Kalvendo's.
std::string factsFilePath(std::string_view cataloguePath);

enum class FactsFileStatus {
    Done,
    Missing, // no facts file: nothing to read
    Locked,  // another program holds it; nothing read or written
    Corrupt, // not an SQLite file, or a damaged one
    Foreign, // an SQLite file of another program, or of a later version; left alone
    Failed,  // it could not be written
};

// Empties table and fills it from the facts file at path with the facts of the keys
// that entries of catalogue have. Facts of other keys stay in the file until the
// next write, which drops them.
FactsFileStatus readFactsFile(const std::string& path, const Catalogue& catalogue,
                              FactsTable& table);

// Brings the facts file at path up to the table in one transaction: records put
// since the last write go in, and records of keys that no entry of catalogue has
// any more leave the file and the table. When path is not the file the table was
// last read from or written to (a Save as), or that file is gone or damaged, a new
// file with every record is made beside it and moved into its place. Nothing is
// opened when nothing changed, and none is made for a table without records. A
// foreign file is left as it is; a damaged one is replaced.
FactsFileStatus writeFactsFile(const std::string& path, const Catalogue& catalogue,
                               FactsTable& table);

// The one line the window shows when a facts file could not be used.
std::string factsFileMessage(FactsFileStatus status, const std::string& path, bool writing);

} // namespace kalvendo
