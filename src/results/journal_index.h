#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace tavik {

struct JournalEntry;

// What the list of recorded sessions knows of the journal folder's files, kept in an SQLite
// database in that folder ("index.sqlite"), so that opening the list reads again only the files
// that changed since. The journal files stay the record: an index that is missing, damaged or of
// another version is made again from them, and an index that cannot be opened at all only makes
// the list slower.
//
// It also keeps what the journal writer wrote into each file last (bytes and hash), so that a
// file cut by hand is told from a file cut by a crash.
//
// One object per thread: a connection is used only on the thread that opened it.
class JournalIndex {
public:
    // The index of the journal folder `folder`; opened (and made when missing) at once.
    explicit JournalIndex(const QString& folder);
    ~JournalIndex();
    JournalIndex(const JournalIndex&) = delete;
    JournalIndex& operator=(const JournalIndex&) = delete;

    [[nodiscard]] bool isOpen() const { return m_open; }

    // The entries stored for the file `name` when its size and modification time (ms since the
    // epoch) are still these; paths are left empty.
    [[nodiscard]] std::optional<std::vector<JournalEntry>> entries(const QString& name, qint64 size,
                                                                   qint64 modified);
    void store(const QString& name, qint64 size, qint64 modified,
               const std::vector<JournalEntry>& entries);
    // Changes between these two are written at once, as one transaction.
    void beginBatch();
    void endBatch();
    // Forgets every file but these.
    void keepOnly(const QStringList& names);
    void remove(const QString& name);

    struct Written {
        qint64 bytes = 0;
        std::string hash;
    };
    [[nodiscard]] std::optional<Written> written(const QString& name);
    void setWritten(const QString& name, const Written& written);

    // The file name of the index in a journal folder.
    static const QString kFileName;

private:
    bool openDatabase();
    bool exec(const QString& statement);
    void fail(const QString& what, const QString& error);

    QString m_path;
    QString m_connection;
    bool m_open = false;
};

}  // namespace tavik
