/*
 * Keeps the facts worked out for sounds in an SQLite database beside the catalogue file. Reading
 * fills a FactsTable with the rows whose key the catalogue still has and notes whether other rows
 * were seen. Writing uses the path and removal count remembered at the last sync to choose between
 * doing nothing, updating the same file in one transaction, and building a complete new file that
 * is renamed into place. A file that is locked or belongs to something else is left alone, while
 * one that is damaged or cannot be updated is replaced from the table.
 */
#include "storage/facts_file.h"

#include "platform/file_system.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

namespace kalvendo {

namespace {

// "KvFa": the application id of a facts file.
constexpr int applicationId = 0x4B764661;
// Stored as user_version. A file with another number counts as Foreign and is neither read nor
// replaced, so raising this shuts out existing files unless checkOwnership learns to accept them.
constexpr int schemaVersion = 1;
// How long a read or a write waits for another program's lock.
constexpr int busyMilliseconds = 1500;

// Texts are BLOBs, so their bytes are kept and compared exactly, whatever their encoding. The
// primary key is what lets an insert replace the older record of the same sound.
constexpr const char* schema = "CREATE TABLE IF NOT EXISTS facts("
                               " medium BLOB NOT NULL, folder BLOB NOT NULL, name BLOB NOT NULL,"
                               " size INTEGER NOT NULL, modified INTEGER NOT NULL,"
                               " frames INTEGER, peak REAL, loudness REAL, momentary INTEGER,"
                               " thumbnail BLOB, hash BLOB,"
                               " description BLOB, originator BLOB, origination_date BLOB,"
                               " title BLOB, comment BLOB, artist BLOB, genre BLOB, keywords BLOB,"
                               " tempo REAL, beats INTEGER, root_note INTEGER, loop INTEGER,"
                               " root_key INTEGER, loops BLOB, cues BLOB,"
                               " PRIMARY KEY(medium, folder, name)) WITHOUT ROWID";

// This order is a contract: recordOf reads column n counted from 0, and insertRecord binds the
// same column as parameter n + 1. The hash, for example, is column 10 and parameter 11. A new
// column has to be added to the schema, here, to columnCount and to both functions.
constexpr const char* factsColumns =
    "medium, folder, name, size, modified, frames, peak, loudness, momentary, thumbnail, hash,"
    " description, originator, origination_date, title, comment, artist, genre, keywords,"
    " tempo, beats, root_note, loop, root_key, loops, cues";
constexpr int columnCount = 26;

struct DatabaseCloser {
    // sqlite3_close refuses while statements are still open, so each Statement has to go before
    // its Database; declaring it later takes care of that.
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

FactsFileStatus statusOf(int code) {
    // Extended codes carry the primary code in their low byte: 517, a kind of SQLITE_BUSY, is
    // 0x205 and gives 5.
    switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return FactsFileStatus::Done;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FactsFileStatus::Locked;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return FactsFileStatus::Corrupt;
    default:
        return FactsFileStatus::Failed;
    }
}

Statement prepare(sqlite3* db, const char* sql, int& code) {
    sqlite3_stmt* statement = nullptr;
    // On failure the statement stays null, so callers look at code before they use the result.
    code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return Statement(statement);
}

int execute(sqlite3* db, const char* sql) {
    // Runs several statements separated by semicolons and stops at the first error.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int intPragma(sqlite3* db, const char* sql, int& value) {
    int code = SQLITE_OK;
    Statement statement = prepare(db, sql, code);
    if (code != SQLITE_OK)
        return code;
    code = sqlite3_step(statement.get());
    if (code == SQLITE_ROW)
        value = sqlite3_column_int(statement.get(), 0);
    // A row is the success here, turned into SQLITE_OK because callers compare with that. value is
    // left alone when no row came.
    return code == SQLITE_ROW ? SQLITE_OK : code;
}

// Whether the open database is ours, a fresh empty one, or something else.
FactsFileStatus checkOwnership(sqlite3* db, bool& empty) {
    int id = 0, version = 0, tables = 0;
    int code = intPragma(db, "PRAGMA application_id", id);
    if (code == SQLITE_OK)
        code = intPragma(db, "PRAGMA user_version", version);
    if (code == SQLITE_OK)
        code = intPragma(db, "SELECT count(*) FROM sqlite_schema", tables);
    if (code != SQLITE_OK)
        return statusOf(code);
    // A fresh database has application id 0 and no tables. One with tables but id 0 was made by
    // something else and falls through to Foreign.
    empty = tables == 0 && id == 0;
    if (empty)
        return FactsFileStatus::Done;
    if (id != applicationId || version != schemaVersion)
        return FactsFileStatus::Foreign;
    return FactsFileStatus::Done;
}

Database openDatabase(const std::string& path, int flags, int& code) {
    sqlite3* db = nullptr;
    code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, and that one must be closed as
    // well. Opening does not yet read the content, so a file that is no database shows itself only
    // at the first query.
    Database owned(db);
    if (code == SQLITE_OK)
        sqlite3_busy_timeout(db, busyMilliseconds);
    return owned;
}

std::string blobText(sqlite3_stmt* statement, int column) {
    // The pointer holds only until the statement moves on, hence the copy. It is null both for
    // NULL and for a blob of no bytes; both become an empty string.
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string();
}

double levelOf(sqlite3_stmt* statement, int column) {
    // The counterpart of bindLevel: NULL stands for negative infinity, the level of silence.
    return sqlite3_column_type(statement, column) == SQLITE_NULL
               ? -std::numeric_limits<double>::infinity()
               : sqlite3_column_double(statement, column);
}

// Numbers of 64 bits, little-endian, one after the other.
std::string packed(const std::vector<std::int64_t>& numbers) {
    std::string out;
    // Shifting the unsigned value gives the same bytes on every machine: 258 becomes 02 01 and six
    // zero bytes, -1 becomes eight FF.
    for (std::int64_t n : numbers)
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xff));
    return out;
}

std::vector<std::int64_t> unpacked(const std::string& bytes) {
    std::vector<std::int64_t> out;
    // Bytes beyond the last whole number are ignored: 20 bytes give two numbers.
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t n = 0;
        // Without the step through unsigned char, a byte from 80 up would be sign-extended where
        // char is signed and set all the higher bits.
        for (int i = 0; i < 8; ++i)
            n |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        out.push_back(static_cast<std::int64_t>(n));
    }
    return out;
}

// Expects a row of factsColumns. The key, columns 0 to 2, is read by the caller.
FactsRecord recordOf(sqlite3_stmt* s) {
    FactsRecord record;
    record.sizeBytes = sqlite3_column_int64(s, 3);
    record.modifiedNs = sqlite3_column_int64(s, 4);
    SoundFacts& f = record.facts;
    f.frames = sqlite3_column_int64(s, 5);
    f.peakDb = levelOf(s, 6);
    f.loudnessLufs = levelOf(s, 7);
    f.loudnessIsMomentary = sqlite3_column_int(s, 8) != 0;
    f.thumbnail = blobText(s, 9);
    const std::string hash = blobText(s, 10);
    // A stored hash of another length is not copied, so the field keeps its initial value and the
    // copy never reads past the blob.
    if (hash.size() == f.hash.size())
        std::memcpy(f.hash.data(), hash.data(), f.hash.size());
    EmbeddedMetadata& m = f.embedded;
    // The order has to match columns 11 to 18 and the same list in insertRecord.
    std::string* texts[] = {&m.description, &m.originator, &m.originationDate, &m.title,
                            &m.comment,     &m.artist,     &m.genre,           &m.keywords};
    for (int i = 0; i < 8; ++i)
        *texts[i] = blobText(s, 11 + i);
    m.tempo = sqlite3_column_double(s, 19);
    m.beats = sqlite3_column_int(s, 20);
    m.rootNote = sqlite3_column_int(s, 21);
    // Compared number by number instead of cast, so that a value such as 7 gives Unknown and not
    // an enumerator that does not exist.
    const int loop = sqlite3_column_int(s, 22);
    m.loop = loop == 1   ? EmbeddedMetadata::Loop::OneShot
             : loop == 2 ? EmbeddedMetadata::Loop::Loop
                         : EmbeddedMetadata::Loop::Unknown;
    m.rootKey = sqlite3_column_int(s, 23);
    const std::vector<std::int64_t> loops = unpacked(blobText(s, 24));
    // Loops are stored flat as start, end, start, end. A last number without a partner is dropped:
    // 100, 200, 300 gives the one loop from 100 to 200.
    for (std::size_t i = 0; i + 1 < loops.size(); i += 2)
        m.loops.push_back({loops[i], loops[i + 1]});
    m.cues = unpacked(blobText(s, 25));
    return record;
}

void bindBlob(sqlite3_stmt* s, int column, const std::string& bytes) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which the temporaries from packed
    // need, as they are gone before the step. An empty string binds as a blob of no bytes, not as
    // NULL, so it satisfies the NOT NULL key columns.
    sqlite3_bind_blob(s, column, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void bindLevel(sqlite3_stmt* s, int column, double level) {
    // Every level that is not finite is stored as NULL and is read back as negative infinity.
    if (std::isfinite(level))
        sqlite3_bind_double(s, column, level);
    else
        sqlite3_bind_null(s, column);
}

int insertRecord(sqlite3_stmt* s, const FactsKey& key, const FactsRecord& record) {
    // Binding is refused on a statement that has been stepped and not reset. A reset keeps the old
    // bindings, so all 26 parameters are bound again for each record. The result is that of the
    // step: SQLITE_DONE on success.
    sqlite3_reset(s);
    bindBlob(s, 1, key.medium);
    bindBlob(s, 2, key.folder);
    bindBlob(s, 3, key.name);
    sqlite3_bind_int64(s, 4, record.sizeBytes);
    sqlite3_bind_int64(s, 5, record.modifiedNs);
    const SoundFacts& f = record.facts;
    sqlite3_bind_int64(s, 6, f.frames);
    bindLevel(s, 7, f.peakDb);
    bindLevel(s, 8, f.loudnessLufs);
    sqlite3_bind_int(s, 9, f.loudnessIsMomentary ? 1 : 0);
    bindBlob(s, 10, f.thumbnail);
    sqlite3_bind_blob(s, 11, f.hash.data(), static_cast<int>(f.hash.size()), SQLITE_TRANSIENT);
    const EmbeddedMetadata& m = f.embedded;
    const std::string* texts[] = {&m.description, &m.originator, &m.originationDate, &m.title,
                                  &m.comment,     &m.artist,     &m.genre,           &m.keywords};
    for (int i = 0; i < 8; ++i)
        bindBlob(s, 12 + i, *texts[i]);
    sqlite3_bind_double(s, 20, m.tempo);
    sqlite3_bind_int(s, 21, m.beats);
    sqlite3_bind_int(s, 22, m.rootNote);
    // The enumerator's number becomes part of the file format; recordOf takes 1 for OneShot and 2
    // for Loop.
    sqlite3_bind_int(s, 23, static_cast<int>(m.loop));
    sqlite3_bind_int(s, 24, m.rootKey);
    std::vector<std::int64_t> loops;
    for (const auto& loop : m.loops)
        loops.insert(loops.end(), {loop.start, loop.end});
    bindBlob(s, 25, packed(loops));
    bindBlob(s, 26, packed(m.cues));
    return sqlite3_step(s);
}

bool catalogueHas(const Catalogue& catalogue, const FactsKey& key) {
    // findEntry takes name, folder, medium, the reverse of the key's order in the file.
    return static_cast<bool>(catalogue.findEntry(key.name, key.folder, key.medium));
}

// A transaction that is rolled back unless it is committed.
class Transaction {
  public:
    explicit Transaction(sqlite3* db) : db_(db) {}
    ~Transaction() {
        if (open_)
            execute(db_, "ROLLBACK");
    }
    int begin() {
        // IMMEDIATE takes the write lock now, so another program's lock is met here, before any
        // work, and not halfway through the records.
        const int code = execute(db_, "BEGIN IMMEDIATE");
        open_ = code == SQLITE_OK;
        return code;
    }
    int commit() {
        const int code = execute(db_, "COMMIT");
        // After a failed commit the transaction may still be open or SQLite may have rolled it
        // back already. Only in autocommit mode is none open, and then the destructor must not
        // roll back.
        open_ = code != SQLITE_OK && !sqlite3_get_autocommit(db_);
        return code;
    }

  private:
    sqlite3* db_;
    bool open_ = false;
};

std::string insertSql() {
    std::string sql = std::string("INSERT OR REPLACE INTO facts(") + factsColumns + ") VALUES(";
    // Gives one placeholder per column, "?,?,?" and so on, with no comma before the first.
    for (int i = 0; i < columnCount; ++i)
        sql += i == 0 ? "?" : ",?";
    return sql + ")";
}

// Drops the records of keys that no entry has, from the file and from the table.
int pruneRecords(sqlite3* db, const Catalogue& catalogue, FactsTable& table) {
    // Keys are gathered first and erased after the loop, so that the table does not change while
    // its records are walked.
    std::vector<FactsKey> gone;
    for (const auto& [key, record] : table.records())
        if (!catalogueHas(catalogue, key))
            gone.push_back(key);
    for (const FactsKey& key : gone)
        table.erase(key);
    int code = SQLITE_OK;
    // The table alone does not tell what the file holds: readFactsFile leaves rows without an
    // entry out of it. The file's own keys are therefore checked too.
    Statement keys = prepare(db, "SELECT medium, folder, name FROM facts", code);
    if (code != SQLITE_OK)
        return code;
    gone.clear();
    while ((code = sqlite3_step(keys.get())) == SQLITE_ROW) {
        FactsKey key{blobText(keys.get(), 0), blobText(keys.get(), 1), blobText(keys.get(), 2)};
        if (!catalogueHas(catalogue, key))
            gone.push_back(std::move(key));
    }
    if (code != SQLITE_DONE)
        return code;
    // Deleting starts only when the SELECT has reached its end, so no row vanishes under it.
    Statement remove =
        prepare(db, "DELETE FROM facts WHERE medium=? AND folder=? AND name=?", code);
    if (code != SQLITE_OK)
        return code;
    for (const FactsKey& key : gone) {
        sqlite3_reset(remove.get());
        bindBlob(remove.get(), 1, key.medium);
        bindBlob(remove.get(), 2, key.folder);
        bindBlob(remove.get(), 3, key.name);
        if ((code = sqlite3_step(remove.get())) != SQLITE_DONE)
            return code;
    }
    // The last code may be SQLITE_DONE, while the caller takes anything but SQLITE_OK as a
    // failure.
    return SQLITE_OK;
}

// Writes the records (all of them, or those put since the last write) in one
// transaction, after dropping what no entry needs where entries may have gone.
int writeRecords(sqlite3* db, const Catalogue& catalogue, FactsTable& table, bool all) {
    // Entries may have gone when the removal count differs from the one at the last sync, say 5
    // now against 3 then. Without such a sign the walk through all keys is spared.
    const bool prune = all || table.pruneNeeded() || table.syncedRemovals() != catalogue.removals();
    // Declared before the insert statement, so that on an early return the statement is finalized
    // before the rollback.
    Transaction transaction(db);
    int code = transaction.begin();
    if (code != SQLITE_OK)
        return code;
    if (all) {
        // The table and both marks are set inside the transaction, so a file never carries the
        // application id without its table.
        const std::string setup = std::string(schema) +
                                  "; PRAGMA application_id=" + std::to_string(applicationId) +
                                  "; PRAGMA user_version=" + std::to_string(schemaVersion);
        if ((code = execute(db, setup.c_str())) != SQLITE_OK)
            return code;
    }
    if (prune && (code = pruneRecords(db, catalogue, table)) != SQLITE_OK)
        return code;
    // Prepared only now because SQLite checks the statement against the table, which in a new file
    // the setup above has just made.
    Statement insert = prepare(db, insertSql().c_str(), code);
    if (code != SQLITE_OK)
        return code;
    for (const auto& [key, record] : table.records())
        if (all || table.isChanged(key))
            if ((code = insertRecord(insert.get(), key, record)) != SQLITE_DONE)
                return code;
    return transaction.commit();
}

// A new facts file with every record, made beside path and moved into its place.
FactsFileStatus writeNewFile(const std::string& path, const Catalogue& catalogue,
                             FactsTable& table) {
    // A name of its own, so that two programs making the file at once never share one.
    std::random_device random;
    const std::string fresh = path + ".new-" + std::to_string(random()) + std::to_string(random());
    {
        // The block closes the database before the file is renamed.
        int code = SQLITE_OK;
        Database db = openDatabase(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, code);
        if (code == SQLITE_OK)
            code = writeRecords(db.get(), catalogue, table, true);
        if (code != SQLITE_OK) {
            // Closed first, so that the files are no longer in use when they are deleted.
            db.reset();
            deleteFile(fresh);
            deleteFile(fresh + "-journal");
            return FactsFileStatus::Failed;
        }
    }
    // A journal left by a killed writer of the old file would be played back into
    // the new one.
    deleteFile(path + "-journal");
    // Until this succeeds, the old facts file is still in place under its name.
    if (!renameFile(fresh, path)) {
        deleteFile(fresh);
        return FactsFileStatus::Failed;
    }
    return FactsFileStatus::Done;
}

} // namespace

std::string factsFilePath(std::string_view cataloguePath) {
    // Appended to the whole name: "drums.kvd" gets "drums.kvd.facts".
    return std::string(cataloguePath) + ".facts";
}

FactsFileStatus readFactsFile(const std::string& path, const Catalogue& catalogue,
                              FactsTable& table) {
    // Cleared before any check, so facts of the previous catalogue cannot survive a return with an
    // error.
    table.clear();
    // A link that a save would not follow is not read either: the facts read would
    // be written back there.
    const std::optional<std::string> real = pathToWrite(path);
    if (!real)
        return FactsFileStatus::Foreign;
    if (!fileExists(*real))
        return FactsFileStatus::Missing;
    // A named pipe would hold the open until some program writes to it.
    if (!isRegularFile(*real))
        return FactsFileStatus::Foreign;
    int code = SQLITE_OK;
    Database db = openDatabase(*real, SQLITE_OPEN_READONLY, code);
    // Done must not be reported for a failed call, so a code that statusOf would map to Done
    // becomes Failed.
    if (code != SQLITE_OK)
        return statusOf(code) == FactsFileStatus::Done ? FactsFileStatus::Failed : statusOf(code);
    bool empty = false;
    if (const FactsFileStatus owned = checkOwnership(db.get(), empty);
        owned != FactsFileStatus::Done)
        return owned;
    // A database without tables has no facts to select. writeFactsFile likewise does not update
    // such a file but makes a new one in its place.
    if (empty)
        return FactsFileStatus::Corrupt;
    Statement rows =
        prepare(db.get(), (std::string("SELECT ") + factsColumns + " FROM facts").c_str(), code);
    if (code != SQLITE_OK)
        return statusOf(code) == FactsFileStatus::Done ? FactsFileStatus::Failed : statusOf(code);
    // Set when a row has no entry in the catalogue; the next write then prunes the file.
    bool strangers = false;
    while ((code = sqlite3_step(rows.get())) == SQLITE_ROW) {
        FactsKey key{blobText(rows.get(), 0), blobText(rows.get(), 1), blobText(rows.get(), 2)};
        if (catalogueHas(catalogue, key))
            table.putStored(key, recordOf(rows.get()));
        else
            strangers = true;
    }
    // The rows stopped before their end, so those already taken are dropped and the caller never
    // works with half a file.
    if (code != SQLITE_DONE) {
        table.clear();
        return statusOf(code) == FactsFileStatus::Done ? FactsFileStatus::Failed : statusOf(code);
    }
    // Remembers path as given, not the resolved one, because writeFactsFile compares it with its
    // own path argument.
    table.markSynced(path, catalogue.removals());
    if (strangers)
        table.markPruneNeeded();
    return FactsFileStatus::Done;
}

FactsFileStatus writeFactsFile(const std::string& path, const Catalogue& catalogue,
                               FactsTable& table) {
    // The file itself, with no link left on the way to it, so that the journal
    // beside it is its own and not one that someone put beside a link.
    const std::optional<std::string> real = pathToWrite(path);
    if (!real)
        return FactsFileStatus::Foreign;
    const bool exists = fileExists(*real);
    // A catalogue without facts gets no facts file.
    if (!exists && table.size() == 0)
        return FactsFileStatus::Done;
    // A named pipe, a device, a socket or a folder under the name is not ours to replace.
    if (exists && !isRegularFile(*real))
        return FactsFileStatus::Foreign;
    // Writing only the changed records is enough only in the file the table was last synced with.
    // After a save under another name, a facts file already there holds other content and is
    // rebuilt whole.
    const bool sameFile = table.syncedPath() == path && exists;
    if (sameFile && !table.changedSinceSync() && !table.pruneNeeded() &&
        table.syncedRemovals() == catalogue.removals())
        return FactsFileStatus::Done;
    // From here on Failed means that a new file is still to be made.
    FactsFileStatus status = FactsFileStatus::Failed;
    if (exists) {
        int code = SQLITE_OK;
        Database db = openDatabase(*real, SQLITE_OPEN_READWRITE, code);
        bool empty = false;
        status = code == SQLITE_OK ? checkOwnership(db.get(), empty) : statusOf(code);
        // These two return at once, since falling through would replace a file that is in use or
        // not ours.
        if (status == FactsFileStatus::Foreign || status == FactsFileStatus::Locked)
            return status;
        if (status == FactsFileStatus::Done && sameFile && !empty) {
            // The update is one transaction, so if it fails the file keeps its former records, and
            // the table still has all that writeNewFile needs.
            code = writeRecords(db.get(), catalogue, table, false);
            status = statusOf(code);
            if (status == FactsFileStatus::Locked)
                return status;
        } else {
            // Also reached with Done, when the file is ours but empty or not the synced one; the
            // reset sends it on to be rebuilt.
            status = FactsFileStatus::Failed;
        }
    }
    if (status != FactsFileStatus::Done)
        status = writeNewFile(*real, catalogue, table);
    // Marked only after success, so that after a failure the changes still count as unsaved and
    // the next save tries again.
    if (status == FactsFileStatus::Done)
        table.markSynced(path, catalogue.removals());
    return status;
}

std::string factsFileMessage(FactsFileStatus status, const std::string& path, bool writing) {
    const std::string what = writing ? "The facts of the sounds could not be saved to "
                                     : "The facts of the sounds could not be read from ";
    switch (status) {
    case FactsFileStatus::Locked:
        return what + path + ": another program is using it.";
    case FactsFileStatus::Corrupt:
        return what + path + ": it is damaged.";
    case FactsFileStatus::Foreign:
        return what + path + ": it belongs to another program or version.";
    case FactsFileStatus::Failed:
        return what + path + ".";
    case FactsFileStatus::Done:
    // Nothing to tell: a missing facts file is normal, and callers show no message for an empty
    // text.
    case FactsFileStatus::Missing:
        break;
    }
    return {};
}

} // namespace kalvendo
