#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "results/journal_format.h"

namespace tavik {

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
// A folder or file that cannot be written is reported once in the log; the lines meant for
// it are dropped and the next session tries again.
class JournalWriter {
public:
    explicit JournalWriter(QString folder);
    // Writes whatever is queued, then stops the thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    [[nodiscard]] const QString& folder() const { return m_folder; }

    // Thread-safe; returns at once.
    void append(JournalEvent event);

    // Returns when every event appended before the call is on the disk (or was dropped on a
    // write failure). For shutdown, tests and measurements.
    void waitUntilWritten();

    // The file the last session start opened; empty before the first one or when it failed.
    [[nodiscard]] QString currentFile() const;

private:
    void run();

    const QString m_folder;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<JournalEvent> m_queue;
    std::uint64_t m_appended = 0;
    std::uint64_t m_written = 0;
    bool m_stopping = false;
    QString m_currentFile;
    std::thread m_thread;
};

}  // namespace tavik
