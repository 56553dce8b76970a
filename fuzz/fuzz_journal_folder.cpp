// A journal folder as the recorded-session list sees it: files of any bytes (and a folder
// named like a file) are listed without failing, each file giving its sessions or saying why
// it gives none; a second listing through the index gives the same list; the session a start
// would take up is one the list shows as not ended.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "results/journal_index.h"
#include "results/journal_store.h"

using tavik::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt's table of database connections is made before the application object, so that it is
    // still there when the application, a static here, is destroyed at exit and cleans up.
    (void)QSqlDatabase::connectionNames();
    tavik::fuzz::initialize();
    return 0;
}

// The input is cut into files as datagrams are (a two-byte length before each); a file whose
// first byte is 0xff stands for a folder of that name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<QByteArrayView> files = tavik::fuzz::splitDatagrams(bytes);
    if (files.size() > 16) {
        return 0;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz-journal-XXXXXX"));
    require(dir.isValid());
    const QDir folder(dir.path());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString name =
            QStringLiteral("session-20261216-0900%1-000.jsonl").arg(i, 2, 10, QLatin1Char('0'));
        if (!files[i].isEmpty() && static_cast<unsigned char>(files[i][0]) == 0xff) {
            require(folder.mkdir(name));
            continue;
        }
        QFile file(folder.filePath(name));
        require(file.open(QIODevice::WriteOnly));
        require(file.write(files[i].data(), files[i].size()) == files[i].size());
    }

    const std::vector<tavik::JournalEntry> plain = tavik::listJournal(dir.path());
    require(plain.size() >= files.size());
    {
        tavik::JournalIndex index(dir.path());
        const std::vector<tavik::JournalEntry> first = tavik::listJournal(dir.path(), &index);
        const std::vector<tavik::JournalEntry> second = tavik::listJournal(dir.path(), &index);
        require(first == second);
        require(first.size() == plain.size());
    }
    const auto interrupted =
        tavik::interruptedSession(dir.path(), QDateTime::currentDateTime(), 60 * 60 * 1000);
    if (interrupted) {
        require(!interrupted->session.endedAt.has_value());
        require(!interrupted->file.edited);
        bool listed = false;
        for (const tavik::JournalEntry& entry : plain) {
            listed = listed || (entry.path == interrupted->file.path && !entry.ended);
        }
        require(listed);
    }
    return 0;
}
