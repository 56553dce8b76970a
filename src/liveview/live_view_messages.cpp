#include "liveview/live_view_messages.h"

#include <QCoreApplication>
#include <cmath>

#include "core/overloaded.h"
#include "liveview/face_svg.h"
#include "session/number_format.h"
#include "session/session_rules.h"
#include "targets/catalogue.h"
#include "ui/devices/device_rules.h"
#include "ui/shooting/corner_panes.h"
#include "ui/shooting/shooting_page_rules.h"
#include "ui/shooting/shooting_texts.h"
#include "ui/shooting/shot_list_rules.h"

namespace tavik {

namespace {

using nlohmann::json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The page's own captions, in the current interface language (translation context
// "LiveViewTexts").
json pageTexts() {
    return {
        {"title", utf8(QCoreApplication::translate("LiveViewTexts", "Live view"))},
        {"lane", utf8(QCoreApplication::translate("LiveViewTexts", "Lane"))},
        {"shooter", utf8(QCoreApplication::translate("LiveViewTexts", "Shooter"))},
        {"face", utf8(QCoreApplication::translate("LiveViewTexts", "Target"))},
        {"series", utf8(QCoreApplication::translate("LiveViewTexts", "Series"))},
        {"match", utf8(QCoreApplication::translate("LiveViewTexts", "Match"))},
        {"sighting", utf8(QCoreApplication::translate("LiveViewTexts", "Sighting"))},
        {"total", utf8(QCoreApplication::translate("LiveViewTexts", "Total"))},
        {"shot", utf8(QCoreApplication::translate("LiveViewTexts", "Shot"))},
        {"noShots", utf8(QCoreApplication::translate("LiveViewTexts", "No shots yet"))},
        {"reconnecting", utf8(QCoreApplication::translate("LiveViewTexts", "Reconnecting…"))},
        {"noSession", utf8(QCoreApplication::translate("LiveViewTexts", "No target chosen"))},
        {"expired",
         utf8(QCoreApplication::translate(
             "LiveViewTexts",
             "This address is no longer valid: open the address the program shows now."))},
    };
}

json shotJson(const Shot& shot, const DisplaySettings& display) {
    const bool positioned = std::isfinite(shot.x) && std::isfinite(shot.y);
    return {
        {"n", shot.number},
        {"x", positioned ? json(shot.x) : json(nullptr)},
        {"y", positioned ? json(shot.y) : json(nullptr)},
        // The list's text, as the window's shot list writes it, and the big score's, as the
        // score pane writes it (decimal or whole, per the display settings).
        {"score", std::isfinite(shot.score) ? utf8(shotScoreText(shot.score)) : std::string()},
        {"paneScore", std::isfinite(shot.score)
                          ? utf8(paneScoreText(shot.score, display.scoreCornerPaneMode))
                          : std::string()},
        {"inner", shot.innerTen},
        {"dir", utf8(directionArrow(shot.direction))},
        {"caliberMm", std::isfinite(shot.caliber) ? json(shot.caliber) : json(nullptr)},
    };
}

json faceJson(const TargetDefinition& face, const LiveViewInput& input) {
    return {
        {"name", utf8(displayName(face, input.language))},
        {"svg",
         utf8(QStringLiteral("/face.svg?t=%1&v=%2").arg(input.token).arg(input.faceVersion))},
        {"extentMm", faceExtentMm(face)},
        {"viewMm", faceViewMm(face)},
        {"caliberMm", toMillimetres(face.defaultCaliber)},
    };
}

// Whether the snapshot lists the shots of the series in focus, or leaves them out (the rest of
// the page, compared when a shot came).
enum class SeriesShots { listed, left };

// The session parts of the snapshot: face, series in focus, newest, current and match total.
void addSession(json& snapshot, const SessionState& state, const LiveViewInput& input,
                SeriesShots listing) {
    const Session& session = state.session;
    const std::optional<std::size_t> shown = shownSeriesIndex(session);
    const TargetRef face = shown ? shownTarget(session, *shown) : session.target;
    snapshot["face"] = face ? faceJson(*face, input) : json(nullptr);
    snapshot["matchTotal"] =
        utf8(paneSumText(matchTotals(session), isDecimal(input.display.matchSumCornerPaneMode)));
    if (!shown) {
        snapshot["series"] = nullptr;
        snapshot["newest"] = nullptr;
        snapshot["current"] = nullptr;
        return;
    }
    const Series& series = session.series[*shown];
    json shots = json::array();
    if (listing == SeriesShots::listed) {
        for (const Shot& shot : series.shots) {
            shots.push_back(shotJson(shot, input.display));
        }
    }
    snapshot["series"] = {
        {"title", utf8(shooting_texts::seriesLabel(series))},
        {"isMatch", series.isMatch},
        {"total",
         utf8(paneSumText(series.totals, isDecimal(input.display.seriesSumCornerPaneMode)))},
        {"shots", std::move(shots)},
    };
    // The session's newest shot is marked only where it is: in the last series.
    const bool holdsNewest = *shown + 1 == session.series.size() && !series.shots.empty();
    snapshot["newest"] = holdsNewest ? json(series.shots.size() - 1) : json(nullptr);
    snapshot["current"] =
        session.currentShot ? shotJson(*session.currentShot, input.display) : json(nullptr);
}

// The shot message for now's snapshot, when it could be one: the focus on the newest shot,
// which is the last of the series in focus.
std::optional<json> shotMessage(const json& snapshot) {
    const json& series = snapshot["series"];
    if (series.is_null() || series["shots"].empty() || snapshot["current"].is_null() ||
        snapshot["newest"] != series["shots"].size() - 1 ||
        snapshot["current"] != series["shots"].back()) {
        return std::nullopt;
    }
    return json{{"type", "shot"},
                {"shot", snapshot["current"]},
                {"seriesTotal", series["total"]},
                {"matchTotal", snapshot["matchTotal"]}};
}

// The snapshot, with or without the shots of the series in focus.
json pageOf(const LiveViewInput& input, SeriesShots listing) {
    const std::optional<TavikDeviceInfo> device = currentDeviceOf(input.connection);
    const std::optional<std::int64_t> lane = laneNumberOf(device);
    const LiveViewConnection connection = liveViewConnection(input.connection);
    json snapshot = {
        {"type", "snapshot"},
        {"lang", utf8(input.language)},
        {"texts", pageTexts()},
        {"lane", lane ? utf8(shooting_texts::lane(*lane)) : std::string()},
        {"shooter", std::string()},
        {"connection", {{"state", utf8(connection.state)}, {"text", utf8(connection.text)}}},
        {"face", nullptr},
        {"series", nullptr},
        {"newest", nullptr},
        {"current", nullptr},
        {"matchTotal", std::string()},
    };
    if (input.session) {
        const Session& session = input.session->session;
        snapshot["shooter"] = utf8(shooterLabel(session.shooterName, session.shooterNumber));
        addSession(snapshot, *input.session, input, listing);
    }
    return snapshot;
}

// The "shot" message when now is before with one shot added to the last series, which is in
// focus before and now, the focus on the new shot and nothing else on the page changed; found
// without building the series' shots. None when the change is anything else.
std::optional<json> addedShot(const LiveViewInput& before, const LiveViewInput& now) {
    if (!before.session || !now.session || !(before.connection == now.connection) ||
        !(before.display == now.display) || before.language != now.language ||
        before.token != now.token || before.faceVersion != now.faceVersion) {
        return std::nullopt;
    }
    const Session& was = before.session->session;
    const Session& is = now.session->session;
    const std::optional<std::size_t> shown = shownSeriesIndex(is);
    if (!shown || shownSeriesIndex(was) != shown || was.series.size() != is.series.size() ||
        *shown + 1 != is.series.size()) {
        return std::nullopt;
    }
    const ShotList& old = was.series[*shown].shots;
    const ShotList& grown = is.series[*shown].shots;
    // Lists that read one store are a list and its prefix: the old shots are the first ones.
    if (grown.size() != old.size() + 1 || (!old.empty() && !grown.sharesStorageWith(old)) ||
        !is.currentShot || !(*is.currentShot == grown.back())) {
        return std::nullopt;
    }
    // The rest of the page: the new shot newest and current, the totals its message carries,
    // and all else as it was.
    const json rest = pageOf(now, SeriesShots::left);
    const json shot = shotJson(grown.back(), now.display);
    if (rest["series"].is_null() || rest["newest"] != grown.size() - 1 || rest["current"] != shot) {
        return std::nullopt;
    }
    json message = {{"type", "shot"},
                    {"shot", shot},
                    {"seriesTotal", rest["series"]["total"]},
                    {"matchTotal", rest["matchTotal"]}};
    json restBefore = pageOf(before, SeriesShots::left);
    restBefore["newest"] = rest["newest"];
    restBefore["current"] = shot;
    restBefore["series"]["total"] = message["seriesTotal"];
    restBefore["matchTotal"] = message["matchTotal"];
    if (restBefore != rest) {
        return std::nullopt;
    }
    return message;
}

}  // namespace

LiveViewConnection liveViewConnection(const DeviceConnectionState& state) {
    const QString text = connectionStatusText(state);
    return std::visit(Overloaded{
                          [&](const NoDevice&) {
                              return LiveViewConnection{QStringLiteral("none"), text};
                          },
                          [&](const DeviceReady&) {
                              return LiveViewConnection{QStringLiteral("connected"), text};
                          },
                          [&](const DeviceConnectedNotReady&) {
                              return LiveViewConnection{QStringLiteral("connected"), text};
                          },
                          [&](const DeviceConnected&) {
                              return LiveViewConnection{QStringLiteral("connecting"), text};
                          },
                          [&](const DeviceNotConnected&) {
                              return LiveViewConnection{QStringLiteral("lost"), text};
                          },
                      },
                      state);
}

json liveViewSnapshot(const LiveViewInput& input) {
    return pageOf(input, SeriesShots::listed);
}

std::optional<json> liveViewUpdate(const LiveViewInput& before, const LiveViewInput& now) {
    if (before == now) {
        return std::nullopt;
    }
    if (std::optional<json> shot = addedShot(before, now)) {
        return shot;
    }
    json oldPage = liveViewSnapshot(before);
    json newPage = liveViewSnapshot(now);
    if (oldPage == newPage) {
        return std::nullopt;
    }
    if (!oldPage["series"].is_null()) {
        if (std::optional<json> shot = shotMessage(newPage)) {
            if (liveViewAfterShot(std::move(oldPage), *shot) == newPage) {
                return shot;
            }
        }
    }
    return newPage;
}

json liveViewAfterShot(json snapshot, const json& message) {
    json& series = snapshot["series"];
    json& shots = series["shots"];
    shots.push_back(message["shot"]);
    snapshot["newest"] = shots.size() - 1;
    snapshot["current"] = message["shot"];
    series["total"] = message["seriesTotal"];
    snapshot["matchTotal"] = message["matchTotal"];
    return snapshot;
}

}  // namespace tavik
