#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/subscription.h"
#include "results/journal_format.h"
#include "results/journal_writer.h"
#include "session/session_holder.h"

namespace tavik {

// What changed from one published session state to the next, as journal events: a new
// session (the old one ended), a shooter change, a match start, new shots. `device` names the
// current device for a session start; `now` is the wall-clock time in milliseconds.
// Focus moves and the announcing state of a match start change nothing.
[[nodiscard]] std::vector<JournalEvent> journalEventsBetween(
    const std::optional<SessionState>& previous, const SessionState& next, const QString& device,
    std::int64_t now);

// Follows the session holder and hands what changed to the journal writer. It works after
// the holder has published, as one more of its observers, and does no more on that path than
// compare two states and queue the events; the writer's thread does the rest.
//
// A session gets its file with its first shot: until then its start, shooter changes and
// match start are held back, and a session replaced before any shot leaves no file, so that
// every start of the program and every restart on an empty face do not fill the recorded
// sessions with empty ones. The session's start is the moment of its first shot.
class SessionRecorder {
public:
    // deviceName gives the current device's name at a session start (empty: none).
    SessionRecorder(JournalWriter& writer, std::function<QString()> deviceName);
    // Ends the open session in the journal.
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Follows the holder from its current state on, for as long as the recorder lives.
    void follow(SessionHolder& holder);

    // One state of the holder; follow() calls it for each.
    void record(const SessionHolderState& state);

    // The session `state`, recorded before in `file` and interrupted, goes on: its next events
    // are appended to that file. Call before the first record().
    void resume(const SessionState& state, JournalResume file, const QString& device);

    // The current device's name changed (empty: none). A session whose device was not known
    // when it began records it now.
    void setDevice(const QString& device);

private:
    void hand(JournalEvent event);

    JournalWriter& m_writer;
    std::function<QString()> m_deviceName;
    std::optional<SessionState> m_last;
    // The events of a session without a shot so far.
    std::vector<JournalEvent> m_held;
    // The current session has its file.
    bool m_open = false;
    // The device the current session recorded.
    QString m_device;
    Subscription m_subscription;
};

}  // namespace tavik
