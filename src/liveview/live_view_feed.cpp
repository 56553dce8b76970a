/*
 * Merges session, device, display and language changes into one input and passes their visible
 * effect to a sink. Each source copies the current input, replaces its own field and hands the
 * copy to update(), which compares old with new and broadcasts at most one message. The sink also
 * pulls full snapshots from the same input through a callback.
 */
#include "liveview/live_view_feed.h"

#include "devices/device_connection_holder.h"
#include "liveview/face_svg.h"
#include "liveview/live_view_sink.h"
#include "session/session_holder.h"
#include "settings/app_texts.h"
#include "settings/display_settings_holder.h"
#include "ui/shooting/shooting_page_rules.h"

namespace tavik {

namespace {

// The face the page shows: that of the series in focus.
TargetRef shownFace(const LiveViewInput& input) {
    if (!input.session) {
        return nullptr;
    }
    const Session& session = input.session->session;
    const auto shown = shownSeriesIndex(session);
    return shown ? shownTarget(session, *shown) : session.target;
}

}  // namespace

LiveViewFeed::LiveViewFeed(LiveViewSink& sink, QString token, QObject* parent)
    : QObject(parent), m_sink(sink) {
    m_input.token = std::move(token);
    m_sink.setLanguage(m_input.language);
    m_sink.setSnapshotSource([this] { return liveViewSnapshot(m_input); });
}

LiveViewFeed::~LiveViewFeed() {
    // The callback captures this, so the sink must not keep it beyond the feed's life.
    m_sink.setSnapshotSource({});
}

void LiveViewFeed::follow(SessionHolder& holder) {
    m_session = holder.watch([this](const SessionHolderState& state) {
        LiveViewInput next = m_input;
        next.session = state.session;
        update(std::move(next));
    });
}

void LiveViewFeed::follow(DeviceConnectionHolder& holder) {
    m_device = holder.watch([this](const DeviceConnectionState& state) {
        LiveViewInput next = m_input;
        next.connection = state;
        update(std::move(next));
    });
}

void LiveViewFeed::follow(DisplaySettingsHolder& holder) {
    m_display = holder.watch([this](const DisplaySettingsState& state) {
        LiveViewInput next = m_input;
        next.display = state.settings;
        update(std::move(next));
    });
}

void LiveViewFeed::follow(AppTexts& texts) {
    const auto take = [this, &texts] {
        LiveViewInput next = m_input;
        next.language = texts.localeCode();
        // m_input still holds the old language here; update() replaces it.
        if (next.language != m_input.language) {
            m_sink.setLanguage(next.language);
        }
        update(std::move(next));
    };
    connect(&texts, &AppTexts::languageChanged, this, take);
    // The signal reports only later changes, so the current language is taken once by hand.
    take();
}

void LiveViewFeed::update(LiveViewInput next) {
    const TargetRef face = shownFace(next);
    if (face && face != m_face) {
        m_face = face;
        // Raised before the comparison below, so that a new face, say version 3 to 4, changes the
        // picture's address and forces a full snapshot.
        ++next.faceVersion;
        m_sink.setFaceSvg(faceSvg(*face));
    }
    const std::optional<nlohmann::json> message = liveViewUpdate(m_input, next);
    // Stored before the broadcast, so that a snapshot pulled meanwhile already matches the
    // message.
    m_input = std::move(next);
    if (message) {
        m_sink.broadcast(*message);
    }
}

}  // namespace tavik
