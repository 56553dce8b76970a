/*
 * Keeps two SQLite tables in a folder: files holds the summaries of each journal file as JSON
 * text, valid for one size and modification time, and written holds a byte count and a hash per
 * file name. The constructor opens or rebuilds the database, and the outcome in m_open decides
 * whether later calls do any work. Summaries go in through store() and entriesText(), and come
 * back through entries() and entriesFrom(), which answers with nothing when the file has changed
 * or the text does not read. Database errors are at most logged, never thrown, so a caller must be
 * able to work from the journal files alone.
 */
#include "results/journal_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <nlohmann/json.hpp>

#include "core/failures.h"
#include "core/json_input.h"
#include "results/journal_store.h"
#include "results/results_log.h"

namespace tavik {

const QString JournalIndex::kFileName = QStringLiteral("index.sqlite");

namespace {

using Json = nlohmann::json;

// Raised when the layout of the tables changes: an index of another version is made again.
constexpr int kIndexVersion = 1;

// Qt keeps connections in a program-wide table by name, and adding a name twice replaces the
// earlier connection. The atomic counter gives each index its own name (1, 2, 3 …) even when two
// are constructed on different threads.
QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("tavik-journal-index-%1").arg(++counter);
}

// No value becomes JSON null, while a name that is present but empty stays a string, so
// entriesFrom() can tell the two apart.
Json optionalText(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

std::string entriesText(const std::vector<JournalEntry>& entries) {
    // Made an array explicitly: a file without entries is then stored as [] and not as null, which
    // entriesFrom() would reject as not a list.
    Json list = Json::array();
    for (const JournalEntry& e : entries) {
        Json totals = nullptr;
        if (e.matchTotals) {
            // The totals are stored by place, not by name: decimal sum, integer sum, inner tens,
            // direction as its number. [512.3, 489, 12, 3] means 12 inner tens and the direction
            // numbered 3. entriesFrom() reads the same four places, so a change of order or count
            // has to be made in both and needs a new kIndexVersion.
            totals = Json::array({e.matchTotals->decimalSum, e.matchTotals->integerSum,
                                  e.matchTotals->innerTenCount,
                                  static_cast<int>(e.matchTotals->meanDirection)});
        }
        list.push_back(Json{{"session", e.session},
                            {"startedAt", e.startedAt.toMSecsSinceEpoch()},
                            {"face", e.faceName.toStdString()},
                            {"shooterName", optionalText(e.shooterName)},
                            {"shooterNumber", e.shooterNumber ? Json(*e.shooterNumber) : Json()},
                            {"device", e.device.toStdString()},
                            {"seriesCount", e.seriesCount},
                            {"shotCount", e.shotCount},
                            {"match", totals},
                            {"edited", e.edited},
                            {"tornTail", e.tornTail},
                            {"ended", e.ended},
                            {"problem", static_cast<int>(e.problem)},
                            {"problemDetail", e.problemDetail.toStdString()}});
    }
    // With the replace handler, bytes that are not valid UTF-8 turn into replacement characters;
    // the default handler would throw out of store().
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString textOf(const Json& object, std::string_view key) {
    return QString::fromStdString(readJsonString(requireJsonMember(object, key), key));
}

// The index is the program's own file, but a damaged one must not be believed: it is read
// with the same typed readers as anything from outside, and any doubt reads the file again.
std::vector<JournalEntry> entriesFrom(const std::string& text) {
    const Json list = parseJsonInput(text, "index entries");
    if (!list.is_array()) {
        throw FormatError("index entries are not a list");
    }
    // One bad item throws away the whole list: the FormatError leaves this function before
    // anything is returned, so a caller never gets part of a file's entries.
    std::vector<JournalEntry> entries;
    for (const Json& item : list) {
        JournalEntry e;
        e.session = readJsonInteger<int>(requireJsonMember(item, "session"), "session", 0, 1 << 20);
        // The bound is the end of the year 9999 in milliseconds, the same figure as the latest
        // time journal_format.cpp accepts, mirrored below zero.
        e.startedAt = QDateTime::fromMSecsSinceEpoch(readJsonInteger<std::int64_t>(
            requireJsonMember(item, "startedAt"), "startedAt", -253402300799999, 253402300799999));
        e.faceName = textOf(item, "face");
        // The member has to be there even when there is no name: null reads as none, but a missing
        // key throws and the row is not used.
        if (const Json& name = requireJsonMember(item, "shooterName"); !name.is_null()) {
            e.shooterName = textOf(item, "shooterName");
        }
        if (const Json& number = requireJsonMember(item, "shooterNumber"); !number.is_null()) {
            e.shooterNumber = readJsonInteger<std::int64_t>(number, "shooterNumber");
        }
        e.device = textOf(item, "device");
        e.seriesCount =
            readJsonInteger<std::int64_t>(requireJsonMember(item, "seriesCount"), "seriesCount");
        e.shotCount =
            readJsonInteger<std::int64_t>(requireJsonMember(item, "shotCount"), "shotCount");
        if (const Json& match = requireJsonMember(item, "match"); !match.is_null()) {
            if (!match.is_array() || match.size() != 4) {
                throw FormatError("match totals are not four numbers");
            }
            // The direction is range-checked as an integer before the cast, so no number outside 0
            // to kShotDirectionCount - 1 ever becomes a ShotDirection.
            e.matchTotals = ScoreTotals{readJsonNumber(match[0], "match", -1e12, 1e12),
                                        readJsonInteger<std::int64_t>(match[1], "match"),
                                        readJsonInteger<std::int64_t>(match[2], "match"),
                                        static_cast<ShotDirection>(readJsonInteger<int>(
                                            match[3], "match", 0, kShotDirectionCount - 1))};
        }
        e.edited = readJsonBool(requireJsonMember(item, "edited"), "edited");
        e.tornTail = readJsonBool(requireJsonMember(item, "tornTail"), "tornTail");
        e.ended = readJsonBool(requireJsonMember(item, "ended"), "ended");
        // noSession serves as the upper bound here, so an enumerator placed after it would be
        // refused on reading until this bound is moved.
        e.problem = static_cast<JournalProblem>(
            readJsonInteger<int>(requireJsonMember(item, "problem"), "problem", 0,
                                 static_cast<int>(JournalProblem::noSession)));
        e.problemDetail = textOf(item, "problemDetail");
        entries.push_back(std::move(e));
    }
    return entries;
}

// The write-ahead log, shared memory and rollback journal belong to one particular database file
// and go with it, so that a newly made database does not start beside the leftovers of the old
// one. Removing a file that does not exist merely returns false.
void removeDatabaseFiles(const QString& path) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        QFile::remove(path + suffix);
    }
}

}  // namespace

JournalIndex::JournalIndex(const QString& folder)
    : m_path(QDir(folder).filePath(kFileName)), m_connection(nextConnectionName()) {
    if (!QFileInfo(folder).isDir()) {
        return;  // nothing to index yet; nothing is made
    }
    // At most two attempts: the second starts from an empty file. The connection is closed in
    // between because Windows does not delete a file that is still open. If the second attempt
    // fails too, m_open stays false and every later call returns at once.
    if (!openDatabase()) {
        // Damaged or of another kind: the journal files hold everything it held.
        QSqlDatabase::database(m_connection, false).close();
        removeDatabaseFiles(m_path);
        if (!openDatabase()) {
            qCInfo(lcResults).noquote() << "The recorded sessions are listed without an index";
        }
    }
}

JournalIndex::~JournalIndex() {
    {
        // The handle lives in its own block because removeDatabase() expects no QSqlDatabase for
        // the connection to be left; with one alive Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool JournalIndex::openDatabase() {
    // The constructor may call this twice, so a connection that was already added is taken up
    // again. The false keeps Qt from opening it before the path and the options are set.
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (!db.isValid()) {
        fail(QStringLiteral("no SQLite driver"), QString());
        return m_open = false;
    }
    db.setDatabaseName(m_path);
    // A lock held by another connection is waited for up to 2000 ms before a statement fails as
    // busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        fail(QStringLiteral("open"), db.lastError().text());
        return m_open = false;
    }
    m_open = true;
    QSqlQuery version(db);
    // SQLite reads the file only when a statement needs it, so a file that is not a database can
    // pass open() and fail here first. That failure also leads the constructor to remake the
    // index.
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
        fail(QStringLiteral("read the version"), version.lastError().text());
        return m_open = false;
    }
    const int found = version.value(0).toInt();
    // Ends the read before the journal mode is changed and tables are dropped, which SQLite can
    // refuse while a statement is still active.
    version.finish();
    // Write-ahead logging: the writer's marks and the list's summaries do not wait for each
    // other, and a kill leaves a consistent index. Losing the last marks on a power cut only
    // makes a file read again.
    bool ok = exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
              exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // A new database has user_version 0, so it takes this branch as well: 0 is not 1, the drops
    // find nothing and the version is set. Both tables go on a mismatch, the marks in written
    // included.
    if (ok && found != kIndexVersion) {
        ok = exec(QStringLiteral("DROP TABLE IF EXISTS files")) &&
             exec(QStringLiteral("DROP TABLE IF EXISTS written")) &&
             exec(QStringLiteral("PRAGMA user_version=%1").arg(kIndexVersion));
    }
    // Run at every opening, not only after a version change, so tables still missing after an
    // interrupted rebuild are made the next time.
    ok = ok &&
         exec(QStringLiteral("CREATE TABLE IF NOT EXISTS files (name TEXT PRIMARY KEY, "
                             "size INTEGER NOT NULL, modified INTEGER NOT NULL, "
                             "entries TEXT NOT NULL)")) &&
         exec(QStringLiteral("CREATE TABLE IF NOT EXISTS written (name TEXT PRIMARY KEY, "
                             "bytes INTEGER NOT NULL, hash TEXT NOT NULL)"));
    m_open = ok;
    return ok;
}

bool JournalIndex::exec(const QString& statement) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(statement)) {
        fail(statement, query.lastError().text());
        return false;
    }
    return true;
}

void JournalIndex::fail(const QString& what, const QString& error) {
    qCInfo(lcResults).noquote() << "The recorded-session index failed:" << what << error;
}

// Returns the stored summaries only for exactly this size and modification time. No row, a changed
// file, a failed query and unreadable text all give nullopt; an empty vector, by contrast, is a
// valid answer.
std::optional<std::vector<JournalEntry>> JournalIndex::entries(const QString& name, qint64 size,
                                                               qint64 modified) {
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT size, modified, entries FROM files WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec()) {
        fail(QStringLiteral("read"), query.lastError().text());
        return std::nullopt;
    }
    if (!query.next() || query.value(0).toLongLong() != size ||
        query.value(1).toLongLong() != modified) {
        return std::nullopt;
    }
    try {
        return entriesFrom(query.value(2).toString().toStdString());
    } catch (const FormatError& error) {
        fail(QStringLiteral("entries of ") + name, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

// name is the primary key, so storing again replaces the row and a file has at most one. size and
// modified should describe the file as it was when the entries were read, since entries() compares
// against them.
void JournalIndex::store(const QString& name, qint64 size, qint64 modified,
                         const std::vector<JournalEntry>& entries) {
    if (!m_open) {
        return;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("INSERT OR REPLACE INTO files (name, size, modified, entries) "
                       "VALUES (?, ?, ?, ?)"));
    query.addBindValue(name);
    query.addBindValue(size);
    query.addBindValue(modified);
    query.addBindValue(QString::fromStdString(entriesText(entries)));
    if (!query.exec()) {
        fail(QStringLiteral("store"), query.lastError().text());
    }
}

// Drops the summaries of files not in names; an empty list therefore clears the table. Marks in
// written are left alone and go only through remove() or a rebuild.
void JournalIndex::keepOnly(const QStringList& names) {
    if (!m_open) {
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT name FROM files"))) {
        return;
    }
    const QSet<QString> kept(names.begin(), names.end());
    QStringList gone;
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (!kept.contains(name)) {
            gone << name;
        }
    }
    // The names were gathered first and the query is ended here, so no row is deleted from the
    // table while it is still being read.
    query.finish();
    for (const QString& name : gone) {
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral("DELETE FROM files WHERE name = ?"));
        remove.addBindValue(name);
        remove.exec();
    }
}

// Outside a batch SQLite commits each statement by itself; between beginBatch() and endBatch() the
// changes share one commit, which is much faster for many files. Transactions do not nest, so each
// begin needs its endBatch() before the next.
void JournalIndex::beginBatch() {
    if (m_open && !QSqlDatabase::database(m_connection, false).transaction()) {
        fail(QStringLiteral("begin"), QString());
    }
}

void JournalIndex::endBatch() {
    if (m_open && !QSqlDatabase::database(m_connection, false).commit()) {
        fail(QStringLiteral("commit"), QString());
    }
}

void JournalIndex::remove(const QString& name) {
    if (!m_open) {
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // SQL cannot bind a table name as a value, so it is put into the text, from these two literals
    // only; the file name is bound. A failure in one table does not keep the other from being
    // tried.
    for (const QString& table : {QStringLiteral("files"), QStringLiteral("written")}) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE name = ?").arg(table));
        query.addBindValue(name);
        if (!query.exec()) {
            fail(QStringLiteral("remove"), query.lastError().text());
        }
    }
}

// Gives the mark last set for name, or nullopt when there is none or the query fails; the two
// cases look the same to the caller and neither is logged.
std::optional<JournalIndex::Written> JournalIndex::written(const QString& name) {
    if (!m_open) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT bytes, hash FROM written WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next()) {
        return std::nullopt;
    }
    return Written{query.value(0).toLongLong(), query.value(1).toString().toStdString()};
}

// Replaces any earlier mark of the file. Bytes and hash go in with one statement, so a reader
// never sees the count of one mark with the hash of another.
void JournalIndex::setWritten(const QString& name, const Written& written) {
    if (!m_open) {
        return;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("INSERT OR REPLACE INTO written (name, bytes, hash) VALUES (?, ?, ?)"));
    query.addBindValue(name);
    query.addBindValue(written.bytes);
    query.addBindValue(QString::fromStdString(written.hash));
    if (!query.exec()) {
        fail(QStringLiteral("mark"), query.lastError().text());
    }
}

}  // namespace tavik
