#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "devices/device_connection_holder.h"
#include "session/session_types.h"
#include "settings/display_settings.h"

namespace tavik {

// Everything the live view's page shows comes from this: what the window's screens read, and
// where the page finds the face's picture.
struct LiveViewInput {
    // The session in focus; none before the first target is chosen.
    std::optional<SessionState> session;
    DeviceConnectionState connection = NoDevice{};
    DisplaySettings display;
    // The interface language, "en" or "ru"; the texts come in the current translation.
    QString language = QStringLiteral("en");
    // The server's token and the face picture's version: the page loads the face from
    // "/face.svg?t=<token>&v=<faceVersion>".
    QString token;
    int faceVersion = 0;

    friend bool operator==(const LiveViewInput&, const LiveViewInput&) = default;
};

// The "snapshot" message: everything the page shows.
[[nodiscard]] nlohmann::json liveViewSnapshot(const LiveViewInput& input);

// What a change of the input sends to the pages, from before to now: "shot" when exactly one
// shot was added to the series in focus and the focus is on it, and nothing else the page shows
// changed; nothing when the page would show the same as before; else the snapshot of now. The
// messages carry no "seq": the server numbers them.
//
// A shot added to the last series, the usual change while shooting, is told without building
// the series' shots, so that its cost does not grow with the series.
[[nodiscard]] std::optional<nlohmann::json> liveViewUpdate(const LiveViewInput& before,
                                                           const LiveViewInput& now);

// What a page that shows snapshot shows after it took a "shot" message.
[[nodiscard]] nlohmann::json liveViewAfterShot(nlohmann::json snapshot,
                                               const nlohmann::json& message);

// The state and the text of the connection as the device tab shows it: "connected",
// "connecting", "lost" or "none".
struct LiveViewConnection {
    QString state;
    QString text;
    friend bool operator==(const LiveViewConnection&, const LiveViewConnection&) = default;
};
[[nodiscard]] LiveViewConnection liveViewConnection(const DeviceConnectionState& state);

}  // namespace tavik
