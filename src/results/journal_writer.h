#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "results/journal_format.h"

namespace tavik {

// Whether the journal is being written: saving, or failing with the system's reason while the
// events wait in memory until a write succeeds again.
struct JournalHealth {
    bool saving = true;
    QString reason;
    friend bool operator==(const JournalHealth&, const JournalHealth&) = default;
};

// A session that goes on in a file written before (a session interrupted by a crash): the
// next line is appended after `completeBytes` (a torn line after it is cut off) and chains to
// `lastHash`. `events` are the file's events so far, written again should the file go away.
struct JournalResume {
    QString path;
    std::string lastHash;
    qint64 completeBytes = 0;
    std::vector<JournalEvent> events;
};

// Writes the session journal on a thread of its own, so that no disk wait ever holds up the
// publication of a shot. append() only queues the event; the thread turns it into its chained
// line, appends the line to the session's file and syncs it to the disk before it takes the
// next one. A session start opens a new file in the folder; a session end closes it.
//
// The queue has no limit on its length: blocking the caller (the user-interface thread) would
// put the disk back on the shot's path, and dropping lines would lose shots. What arrives is
// shots at the rate people fire, a few hundred bytes each; a disk that stalls for a minute
// holds a few kilobytes of them in memory.
//
// A write that fails (folder missing or read-only, disk full, file removed) loses nothing: the
// event stays first in the queue, and every later event, and a retry every few seconds, tries
// the queue again in order. A file that went away is made again with every line of its
// session. The health callback hears of each change between saving and failing.
class JournalWriter {
public:
    using HealthCallback = std::function<void(const JournalHealth&)>;

    // onHealth is called on the writer's thread, with no lock held.
    explicit JournalWriter(QString folder, HealthCallback onHealth = {});
    // Writes whatever is queued (one more try when failing), then stops the thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    [[nodiscard]] const QString& folder() const { return m_folder; }

    // Thread-safe; returns at once.
    void append(JournalEvent event);
    // The next events go on in a file written before; thread-safe, returns at once.
    void resume(JournalResume file);

    // Returns when every event appended before the call is on the disk, or when a write failed
    // and the rest waits in memory. For shutdown, tests and measurements.
    void waitUntilWritten();

    // The file of the session being written; empty before the first one.
    [[nodiscard]] QString currentFile() const;
    [[nodiscard]] JournalHealth health() const;

    // How long a failing writer waits before it tries again on its own.
    static constexpr std::chrono::milliseconds kRetryInterval{3000};

private:
    using Command = std::variant<JournalEvent, JournalResume>;
    struct FileState;

    void run();
    // Carries out one command; the failure's reason when it could not.
    std::optional<QString> carryOut(const Command& command, FileState& state);
    void setHealth(JournalHealth health);

    const QString m_folder;
    const HealthCallback m_onHealth;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Command> m_queue;
    std::uint64_t m_appended = 0;
    std::uint64_t m_written = 0;
    bool m_stopping = false;
    QString m_currentFile;
    JournalHealth m_health;
    std::thread m_thread;
};

}  // namespace tavik
