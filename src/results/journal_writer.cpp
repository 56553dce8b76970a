#include "results/journal_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/overloaded.h"
#include "results/journal_index.h"
#include "results/results_log.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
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

// Whether the open file was removed from its folder: writes to it would still succeed and be
// lost with it. On Windows an open file cannot be removed.
bool isRemoved(const QFile& file) {
#ifndef Q_OS_WIN
    struct stat status {};
    return ::fstat(file.handle(), &status) == 0 && status.st_nlink == 0;
#else
    Q_UNUSED(file);
    return false;
#endif
}

std::filesystem::path nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Makes the folder and its parents; the system's reason when it cannot.
std::optional<QString> makeFolder(const QString& folder) {
    std::error_code error;
    std::filesystem::create_directories(nativePath(folder), error);
    if (error) {
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder),
                                            QString::fromLocal8Bit(error.message().c_str()));
    }
    return std::nullopt;
}

struct NewFile {
    std::unique_ptr<QFile> file;
    QString failure;
};

// "session-20261216-091502-123.jsonl" from the start time (UTC), so that names sort by start;
// "-2", "-3" … when two sessions began in the same millisecond.
NewFile createSessionFile(const QString& folder, std::int64_t startedAt) {
    if (const auto failure = makeFolder(folder)) {
        return {nullptr, *failure};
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
            return {std::move(file), QString()};
        }
        if (!file->exists()) {
            return {nullptr, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                          file->errorString())};
        }
    }
    return {nullptr, QStringLiteral("No free file name for %1").arg(stem)};
}

std::int64_t startTimeOf(const std::vector<JournalEvent>& events) {
    for (const JournalEvent& event : events) {
        if (const auto* start = std::get_if<JournalSessionStart>(&event)) {
            return start->startedAt;
        }
    }
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

// What the writer's thread knows of the file it writes; touched by that thread only.
struct JournalWriter::FileState {
    // The session's file; empty without a session.
    QString path;
    // Null while the file must be made again (it went away).
    std::unique_ptr<QFile> file;
    std::string previousHash;
    // The file's length after its last complete line.
    qint64 goodSize = 0;
    // Every event of the file so far, to write it again should it go away.
    std::vector<JournalEvent> events;
    std::unique_ptr<JournalIndex> index;

    void close() {
        path.clear();
        file.reset();
        previousHash.clear();
        goodSize = 0;
        events.clear();
    }

    void take(std::unique_ptr<QFile> opened) {
        close();
        path = opened->fileName();
        file = std::move(opened);
    }

    // Appends one line and syncs it; the reason when it failed, with the file as before.
    std::optional<QString> writeLine(const JournalEvent& event, const QString& folder) {
        // Whatever a failed write left after the last good line goes first.
        if (file->size() != goodSize && !file->resize(goodSize)) {
            return file->errorString();
        }
        std::string hash;
        const std::string line = journalLine(event, previousHash, hash);
        const auto size = static_cast<qint64>(line.size());
        errno = 0;
        if (file->write(line.data(), size) != size || !syncToDisk(file->handle())) {
            // A write that stopped part-way, and the sync, leave the reason in errno only.
            const int code = errno;
            const QString reason = file->error() != QFileDevice::NoError || code == 0
                                       ? file->errorString()
                                       : QString::fromLocal8Bit(std::strerror(code));
            file->unsetError();
            file->resize(goodSize);
            return reason;
        }
        goodSize += size;
        previousHash = std::move(hash);
        events.push_back(event);
        mark(folder);
        return std::nullopt;
    }

    // Tells the index what the file holds as written, so that a file cut later is found.
    void mark(const QString& folder) {
        if (!index) {
            index = std::make_unique<JournalIndex>(folder);
        }
        index->setWritten(QFileInfo(path).fileName(),
                          JournalIndex::Written{goodSize, previousHash});
    }

    // The file went away: a new one takes every line again, from a new chain.
    std::optional<QString> remake(const QString& folder) {
        const std::vector<JournalEvent> written = std::move(events);
        events.clear();
        file.reset();
        previousHash.clear();
        goodSize = 0;
        if (auto failure = makeFolder(folder)) {
            events = written;
            return failure;
        }
        auto again = std::make_unique<QFile>(path);
        if (!again->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::NewOnly |
                         QIODevice::Unbuffered)) {
            NewFile made = createSessionFile(folder, startTimeOf(written));
            if (!made.file) {
                events = written;
                return made.failure;
            }
            again = std::move(made.file);
        }
        qCWarning(lcResults).noquote()
            << "The journal file" << path << "went away; its session is written again into"
            << again->fileName();
        path = again->fileName();
        file = std::move(again);
        for (const JournalEvent& event : written) {
            if (auto failure = writeLine(event, folder)) {
                // A part of the session is worth nothing: the next try makes the file again.
                file->remove();
                file.reset();
                previousHash.clear();
                goodSize = 0;
                events = written;
                return failure;
            }
        }
        return std::nullopt;
    }
};

JournalWriter::JournalWriter(QString folder, HealthCallback onHealth)
    : m_folder(std::move(folder)), m_onHealth(std::move(onHealth)), m_thread([this] { run(); }) {}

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
        m_queue.emplace_back(std::move(event));
        ++m_appended;
    }
    m_wake.notify_one();
}

void JournalWriter::resume(JournalResume file) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(std::move(file));
        ++m_appended;
    }
    m_wake.notify_one();
}

void JournalWriter::waitUntilWritten() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_appended;
    m_done.wait(lock, [&] { return m_written >= target || !m_health.saving; });
}

QString JournalWriter::currentFile() const {
    std::lock_guard lock(m_mutex);
    return m_currentFile;
}

JournalHealth JournalWriter::health() const {
    std::lock_guard lock(m_mutex);
    return m_health;
}

std::optional<QString> JournalWriter::carryOut(const Command& command, FileState& state) {
    const auto current = [this, &state] {
        std::lock_guard lock(m_mutex);
        m_currentFile = state.path;
    };
    if (const auto* resume = std::get_if<JournalResume>(&command)) {
        auto file = std::make_unique<QFile>(resume->path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(resume->path),
                                                file->errorString());
        }
        // A line the interruption tore is not a line: the session goes on after the last
        // complete one.
        if (file->size() > resume->completeBytes && !file->resize(resume->completeBytes)) {
            return file->errorString();
        }
        state.take(std::move(file));
        state.goodSize = resume->completeBytes;
        state.previousHash = resume->lastHash;
        state.events = resume->events;
        current();
        return std::nullopt;
    }

    const JournalEvent& event = std::get<JournalEvent>(command);
    if (const auto* start = std::get_if<JournalSessionStart>(&event)) {
        NewFile made = createSessionFile(m_folder, start->startedAt);
        if (!made.file) {
            return made.failure;
        }
        state.take(std::move(made.file));
        current();
    }
    if (state.path.isEmpty()) {
        qCWarning(lcResults) << "A journal line without its session's file is dropped";
        return std::nullopt;
    }
    if (!state.file || isRemoved(*state.file)) {
        const auto failure = state.remake(m_folder);
        current();
        if (failure) {
            return failure;
        }
    }
    if (auto failure = state.writeLine(event, m_folder)) {
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(state.path), *failure);
    }
    if (std::holds_alternative<JournalSessionEnd>(event)) {
        state.close();
    }
    return std::nullopt;
}

void JournalWriter::setHealth(JournalHealth health) {
    {
        std::lock_guard lock(m_mutex);
        if (m_health == health) {
            return;
        }
        m_health = health;
    }
    m_done.notify_all();
    if (m_onHealth) {
        m_onHealth(health);
    }
}

void JournalWriter::run() {
    FileState state;
    std::uint64_t tried = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool failing = !m_health.saving;
        if (failing) {
            // Anything new, or the time for the next try, or the end.
            m_wake.wait_for(lock, kRetryInterval,
                            [&] { return m_stopping || m_appended != tried; });
        } else {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        }
        if (m_queue.empty() && m_stopping) {
            return;  // stopping, with everything written
        }
        tried = m_appended;
        std::optional<QString> failure;
        while (!m_queue.empty()) {
            // Only this thread removes from the queue; elements stay in place while others
            // are appended behind them.
            const Command& command = m_queue.front();
            lock.unlock();
            // Nothing may leave this thread: an escaping exception would end the program.
            try {
                failure = carryOut(command, state);
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
            lock.lock();
            if (failure) {
                break;
            }
            m_queue.pop_front();
            ++m_written;
            m_done.notify_all();
        }
        const std::size_t held = m_queue.size();
        const bool stopping = m_stopping;
        lock.unlock();
        if (failure) {
            if (!failing || m_health.reason != *failure) {
                qCWarning(lcResults).noquote() << "Results are not being saved:" << *failure << "-"
                                               << held << "events wait in memory";
            }
            setHealth(JournalHealth{false, *failure});
        } else if (failing) {
            qCInfo(lcResults).noquote()
                << "Results are saved again; every waiting event is written";
            setHealth(JournalHealth{});
        }
        if (failure && stopping) {
            qCWarning(lcResults).noquote()
                << held << "journal events could not be written before the program ended";
            return;
        }
        lock.lock();
    }
}

}  // namespace tavik
