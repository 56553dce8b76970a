#include "results/journal_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <exception>
#include <memory>
#include <string>
#include <variant>

#include "results/results_log.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tavik {

namespace {

// Forces what was written to fd onto the disk, so that a crash or a power cut after the
// call returns loses nothing of it.
bool syncToDisk(int fd) {
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    return ::fdatasync(fd) == 0;
#endif
}

// A new file's name is an entry of its folder: sync the folder too, or the file itself may
// not survive a power cut. Windows has no such call and needs none.
void syncFolder(const QString& folder) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// "session-20261216-091502-123.jsonl" from the start time (UTC), so that names sort by start;
// "-2", "-3" … when two sessions began in the same millisecond.
std::unique_ptr<QFile> createSessionFile(const QString& folder, std::int64_t startedAt) {
    if (!QDir().mkpath(folder)) {
        qCWarning(lcResults).noquote() << "The journal folder cannot be made:" << folder;
        return nullptr;
    }
    const QString stem = QDir(folder).filePath(
        QStringLiteral("session-") + QDateTime::fromMSecsSinceEpoch(startedAt, Qt::UTC)
                                         .toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString path = attempt == 1 ? stem + QStringLiteral(".jsonl")
                                          : stem + QStringLiteral("-%1.jsonl").arg(attempt);
        auto file = std::make_unique<QFile>(path);
        if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::NewOnly |
                       QIODevice::Unbuffered)) {
            syncFolder(folder);
            return file;
        }
        if (!file->exists()) {
            qCWarning(lcResults).noquote()
                << "The journal file cannot be made:" << path << file->errorString();
            return nullptr;
        }
    }
    qCWarning(lcResults).noquote() << "No free journal file name for" << stem;
    return nullptr;
}

}  // namespace

JournalWriter::JournalWriter(QString folder)
    : m_folder(std::move(folder)), m_thread([this] { run(); }) {}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void JournalWriter::append(JournalEvent event) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(event));
        ++m_appended;
    }
    m_wake.notify_one();
}

void JournalWriter::waitUntilWritten() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_appended;
    m_done.wait(lock, [&] { return m_written >= target; });
}

QString JournalWriter::currentFile() const {
    std::lock_guard lock(m_mutex);
    return m_currentFile;
}

void JournalWriter::run() {
    std::unique_ptr<QFile> file;
    std::string previousHash;

    const auto write = [&](const JournalEvent& event) {
        if (const auto* start = std::get_if<JournalSessionStart>(&event)) {
            file = createSessionFile(m_folder, start->startedAt);
            previousHash.clear();
            std::lock_guard lock(m_mutex);
            m_currentFile = file ? file->fileName() : QString();
        }
        if (!file) {
            return;
        }
        std::string hash;
        const std::string line = journalLine(event, previousHash, hash);
        previousHash = std::move(hash);
        const auto size = static_cast<qint64>(line.size());
        if (file->write(line.data(), size) != size || !syncToDisk(file->handle())) {
            qCWarning(lcResults).noquote() << "The journal stops for this session: writing"
                                           << file->fileName() << "failed:" << file->errorString();
            file.reset();
            return;
        }
        if (std::holds_alternative<JournalSessionEnd>(event)) {
            file.reset();
        }
    };

    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            return;  // stopping, with everything written
        }
        std::deque<JournalEvent> batch;
        batch.swap(m_queue);
        lock.unlock();
        for (const JournalEvent& event : batch) {
            // Nothing may leave this thread: an escaping exception would end the program.
            try {
                write(event);
            } catch (const std::exception& failure) {
                qCWarning(lcResults).noquote() << "A journal line was lost:" << failure.what();
            }
        }
        lock.lock();
        m_written += batch.size();
        m_done.notify_all();
    }
}

}  // namespace tavik
