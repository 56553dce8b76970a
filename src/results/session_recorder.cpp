#include "results/session_recorder.h"

#include <QDateTime>
#include <algorithm>

namespace tavik {

namespace {

// The controller replaces a session by a fresh one (new target, restart, new relay), which
// starts with no shots, in sighting, without a match aggregate. Anything else that follows
// a session is that session going on: it only ever adds shots and series.
bool isAnotherSession(const SessionState& previous, const SessionState& next) {
    const Session& a = previous.session;
    const Session& b = next.session;
    if (a.target != b.target || b.shots.size() < a.shots.size() ||
        b.series.size() < a.series.size() || (previous.isMatch && !next.isMatch) ||
        (a.matchSeries && !b.matchSeries)) {
        return true;
    }
    // The same shots so far: the last one the previous state had is still in its place.
    return !a.shots.empty() && !(b.shots[a.shots.size() - 1] == a.shots.back());
}

JournalSessionStart startOf(const Session& session, const QString& device, std::int64_t now) {
    return JournalSessionStart{now,
                               session.target ? session.target->uuid : QString(),
                               session.target ? session.target->name : QString(),
                               device,
                               session.shooterName,
                               session.shooterNumber};
}

// The shots of session from position `from` on, each with its series. New shots are always
// the last ones of the last series, so the walk goes backwards from the end.
void appendShotsFrom(const Session& session, std::size_t from, std::vector<JournalEvent>& out) {
    const std::size_t first = out.size();
    std::size_t remaining = session.shots.size() - std::min(from, session.shots.size());
    for (std::size_t k = session.series.size(); k > 0 && remaining > 0; --k) {
        const Series& series = session.series[k - 1];
        const std::size_t take = std::min(remaining, series.shots.size());
        for (std::size_t i = series.shots.size(); i > series.shots.size() - take; --i) {
            out.emplace_back(JournalShot{series.index, series.isMatch, series.shots[i - 1]});
        }
        remaining -= take;
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

// Series opened by match starts between the two states: each is an empty match series that
// the previous state did not have. A series opened by a shot holds that shot.
void appendMatchStarts(const Session& previous, const Session& next, std::int64_t now,
                       std::vector<JournalEvent>& out) {
    for (std::size_t k = previous.series.size(); k < next.series.size(); ++k) {
        const Series& series = next.series[k];
        if (series.isMatch && series.shots.empty()) {
            // The moment the session keeps for the start, so that the session read back
            // counts the match's time from the same moment.
            out.emplace_back(
                JournalMatchStart{series.startedAt > 0 ? series.startedAt : now, series.index});
        }
    }
}

// A session written as it stands, series by series: a match series that a match start opened
// (it keeps the start's moment, or is still empty) follows its start, so that the session read
// back starts its match, or starts it again, where and when it did.
void appendWholeSession(const Session& session, std::int64_t now, std::vector<JournalEvent>& out) {
    for (std::size_t k = 0; k < session.series.size(); ++k) {
        const Series& series = session.series[k];
        if (k > 0 && series.isMatch && (series.shots.empty() || series.startedAt > 0)) {
            out.emplace_back(
                JournalMatchStart{series.startedAt > 0 ? series.startedAt : now, series.index});
        }
        for (const Shot& shot : series.shots) {
            out.emplace_back(JournalShot{series.index, series.isMatch, shot});
        }
    }
}

}  // namespace

std::vector<JournalEvent> journalEventsBetween(const std::optional<SessionState>& previous,
                                               const SessionState& next, const QString& device,
                                               std::int64_t now) {
    std::vector<JournalEvent> events;
    const Session& session = next.session;
    if (!previous || isAnotherSession(*previous, next)) {
        if (previous) {
            events.emplace_back(JournalSessionEnd{now});
        }
        events.emplace_back(startOf(session, device, now));
        // A fresh session has nothing more; a state that already holds some (a recorder
        // that began late) is written as it stands.
        appendWholeSession(session, now, events);
        return events;
    }
    const Session& before = previous->session;
    if (before.shooterName != session.shooterName ||
        before.shooterNumber != session.shooterNumber) {
        events.emplace_back(JournalShooterChange{now, session.shooterName, session.shooterNumber});
    }
    appendMatchStarts(before, session, now, events);
    appendShotsFrom(session, before.shots.size(), events);
    return events;
}

SessionRecorder::SessionRecorder(JournalWriter& writer, std::function<QString()> deviceName)
    : m_writer(writer), m_deviceName(std::move(deviceName)) {}

SessionRecorder::~SessionRecorder() {
    m_subscription.cancel();
    if (m_open) {
        m_writer.append(JournalSessionEnd{QDateTime::currentMSecsSinceEpoch()});
    }
}

void SessionRecorder::follow(SessionHolder& holder) {
    m_subscription = holder.watch([this](const SessionHolderState& state) { record(state); });
}

void SessionRecorder::record(const SessionHolderState& state) {
    if (!state.session) {
        return;
    }
    const bool fresh = !m_last || isAnotherSession(*m_last, *state.session);
    std::vector<JournalEvent> events = journalEventsBetween(
        m_last, *state.session, fresh && m_deviceName ? m_deviceName() : QString(),
        QDateTime::currentMSecsSinceEpoch());
    for (JournalEvent& event : events) {
        hand(std::move(event));
    }
    m_last = state.session;
}

void SessionRecorder::resume(const SessionState& state, JournalResume file, const QString& device) {
    m_writer.resume(std::move(file));
    m_last = state;
    m_held.clear();
    m_open = true;
    m_device = device;
}

void SessionRecorder::setDevice(const QString& device) {
    if (device.isEmpty() || device == m_device) {
        return;
    }
    if (m_open) {
        m_device = device;
        m_writer.append(JournalDeviceChange{QDateTime::currentMSecsSinceEpoch(), device});
        return;
    }
    // A session without a shot yet: its start, still held, names the device.
    if (!m_held.empty()) {
        if (auto* start = std::get_if<JournalSessionStart>(&m_held.front())) {
            start->device = device;
            m_device = device;
        }
    }
}

void SessionRecorder::hand(JournalEvent event) {
    if (auto* start = std::get_if<JournalSessionStart>(&event)) {
        m_device = start->device;
        m_held.clear();
        m_held.push_back(std::move(event));
        return;
    }
    if (std::holds_alternative<JournalSessionEnd>(event)) {
        if (m_open) {
            m_writer.append(std::move(event));
        }
        m_open = false;
        m_held.clear();
        return;
    }
    if (!m_open && !std::holds_alternative<JournalShot>(event)) {
        m_held.push_back(std::move(event));
        return;
    }
    if (!m_open) {
        // The session begins with its first shot: its start takes the shot's moment.
        if (!m_held.empty()) {
            if (auto* start = std::get_if<JournalSessionStart>(&m_held.front())) {
                start->startedAt = QDateTime::currentMSecsSinceEpoch();
            }
        }
        for (JournalEvent& held : m_held) {
            m_writer.append(std::move(held));
        }
        m_held.clear();
        m_open = true;
    }
    m_writer.append(std::move(event));
}

}  // namespace tavik
