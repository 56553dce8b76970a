#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/subscription.h"
#include "results/journal_format.h"
#include "session/session_holder.h"

namespace tavik {

class JournalWriter;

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
// every start of the program and every restart on an empty face do not fill the history with
// empty sessions.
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

private:
    JournalWriter& m_writer;
    std::function<QString()> m_deviceName;
    void hand(JournalEvent event);

    std::optional<SessionState> m_last;
    // The events of a session without a shot so far.
    std::vector<JournalEvent> m_held;
    // The current session has its file.
    bool m_open = false;
    Subscription m_subscription;
};

}  // namespace tavik
