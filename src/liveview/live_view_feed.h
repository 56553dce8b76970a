#pragma once

#include <QObject>

#include "core/subscription.h"
#include "liveview/live_view_messages.h"
#include "targets/target_definition.h"

namespace tavik {

class AppTexts;
class DeviceConnectionHolder;
class DisplaySettingsHolder;
class LiveViewSink;
class SessionHolder;

// Follows the holders the window's screens read and keeps the live view's sink current: every
// change that the page would show is one message (a shot, or a new snapshot), and a page that
// connects gets the snapshot of the feed's input at that moment. A new face goes to the sink as
// its SVG, under a new version, before the message that names it.
class LiveViewFeed : public QObject {
public:
    // token: the server's, for the face's address.
    LiveViewFeed(LiveViewSink& sink, QString token, QObject* parent = nullptr);
    ~LiveViewFeed() override;

    void follow(SessionHolder& holder);
    void follow(DeviceConnectionHolder& holder);
    void follow(DisplaySettingsHolder& holder);
    void follow(AppTexts& texts);

    [[nodiscard]] const LiveViewInput& input() const { return m_input; }

private:
    // Moves to next and tells the sink what changed.
    void update(LiveViewInput next);

    LiveViewSink& m_sink;
    LiveViewInput m_input;
    // The face whose SVG the sink holds.
    TargetRef m_face;
    Subscription m_session;
    Subscription m_device;
    Subscription m_display;
};

}  // namespace tavik
