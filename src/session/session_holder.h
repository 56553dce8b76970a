#pragma once

#include <optional>
#include <variant>

#include "core/state_holder.h"
#include "core/subscription.h"
#include "session/session_types.h"
#include "targets/target_definition.h"

namespace tavik {

class SessionController;

// What the screens read: no session yet (before the first target selection), or the last
// state the session controller published.
struct SessionHolderState {
    std::optional<SessionState> session;

    [[nodiscard]] bool hasSession() const { return session.has_value(); }

    friend bool operator==(const SessionHolderState&, const SessionHolderState&) = default;
};

// Follow the controller's published states for as long as the holder lives.
struct WatchSession {
    friend bool operator==(const WatchSession&, const WatchSession&) = default;
};
// Select the last used target (or the catalogue's first).
struct LoadLastTarget {
    friend bool operator==(const LoadLastTarget&, const LoadLastTarget&) = default;
};
// Select a target keeping the shooter: the exercise sheet, and the practice menu's restart.
struct SelectTarget {
    TargetRef target;
    friend bool operator==(const SelectTarget&, const SelectTarget&) = default;
};
struct StartMatch {
    friend bool operator==(const StartMatch&, const StartMatch&) = default;
};
// Put a shot in focus (the shot list).
struct SelectShot {
    Shot shot;
    friend bool operator==(const SelectShot&, const SelectShot&) = default;
};
// Focus moves of the keyboard: Arrow Up / Arrow Down, Page Up / Page Down, Home / End.
struct SelectPreviousShot {
    friend bool operator==(const SelectPreviousShot&, const SelectPreviousShot&) = default;
};
struct SelectNextShot {
    friend bool operator==(const SelectNextShot&, const SelectNextShot&) = default;
};
struct SelectSeriesStart {
    friend bool operator==(const SelectSeriesStart&, const SelectSeriesStart&) = default;
};
struct SelectSeriesEnd {
    friend bool operator==(const SelectSeriesEnd&, const SelectSeriesEnd&) = default;
};
struct SelectFirstShot {
    friend bool operator==(const SelectFirstShot&, const SelectFirstShot&) = default;
};
struct SelectLastShot {
    friend bool operator==(const SelectLastShot&, const SelectLastShot&) = default;
};

using SessionHolderEvent =
    std::variant<WatchSession, LoadLastTarget, SelectTarget, StartMatch, SelectShot,
                 SelectPreviousShot, SelectNextShot, SelectSeriesStart, SelectSeriesEnd,
                 SelectFirstShot, SelectLastShot>;

// The screens' view of the session and the way their commands reach the session controller.
// Start-up sends WatchSession and then LoadLastTarget, so the restored session reaches it.
class SessionHolder : public StateHolder<SessionHolderState, SessionHolderEvent> {
public:
    explicit SessionHolder(SessionController& controller);

protected:
    QCoro::Task<void> handle(SessionHolderEvent event) override;
    [[nodiscard]] QString describeEvent(const SessionHolderEvent& event) const override;
    [[nodiscard]] QString describeState(const SessionHolderState& state) const override;

private:
    // Applies a focus move to the controller's session; a move that leaves the focus where it
    // was publishes nothing, and without a session nothing happens.
    void moveFocus(Session (*move)(const Session&));

    SessionController& m_controller;
    Subscription m_watch;
};

}  // namespace tavik
