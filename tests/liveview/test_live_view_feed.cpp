/*
 * Checks what the live view tells a web page as a shooting session goes on: which message a change
 * produces, what a snapshot holds, and that a page patched with a shot message equals a fresh
 * snapshot. Most tests build a LiveViewInput from fixture states and call the message functions
 * directly. One test runs the whole path, from fake device shots through the session controller
 * and holder into the feed and an in-memory server. The rest cover the SVG face, QR codes, port
 * parsing and the fallback address. The catalogue is loaded once, before the tests that draw or
 * choose a face.
 */
#include <qcoro/qcorotask.h>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "devices/device_event_source.h"
#include "in_memory_live_view_server.h"
#include "liveview/face_svg.h"
#include "liveview/live_view_feed.h"
#include "liveview/live_view_messages.h"
#include "liveview/live_view_service.h"
#include "liveview/live_view_sink.h"
#include "liveview/qr_code.h"
#include "session/session_controller.h"
#include "session/session_fixture.h"
#include "session/session_holder.h"
#include "settings/app_texts.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"
#include "targets/catalogue.h"
#include "targets/target_colours.h"
#include "targets/target_face_painter.h"

using namespace tavik;
using namespace session_fixture;
using nlohmann::json;

// QTest columns store their values in a QVariant, so the type has to be registered before
// addColumn uses it. The macro specialises a Qt template and must stay at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(tavik::LiveViewInput)

namespace {

using Server = LiveViewServerEndpoint<livetest::InMemoryLiveViewServer>;

// Every input gets the same token, so two inputs built here differ only in what a row changes. The
// token comes back in the face address, as in "/face.svg?t=tok&v=4".
LiveViewInput withSession(const SessionState& state) {
    LiveViewInput input;
    input.session = state;
    input.token = QStringLiteral("tok");
    return input;
}

// The 7 is the shooter's number, which the page writes before the name: "7 Anna <b>". The match
// flag is carried over, so only the shooter changes.
SessionState withShooter(const SessionState& state, const QString& name) {
    return {setShooterData(state.session, name, 7), state.isMatch};
}

// A shot the target reported without a position: the session keeps NaN coordinates.
SessionState fireUnplaced(const SessionState& state) {
    // Shot numbers start at 1: with two shots in the session this one is number 3.
    const auto n = static_cast<std::int64_t>(state.session.shots.size()) + 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ScoredShotEvent event{nan, nan, n, 0.0, n, false, ShotDirection::center};
    return {addShot(state, event, 4.5, std::nullopt), state.isMatch};
}

// Stands in for the targets. It owns both streams and hands out references to them, so it must
// outlive the controller that listens to it.
class FakeDevices : public DeviceEventSource {
public:
    EventStream<AnyShotEvent>& shotEvents() override { return m_shots; }
    EventStream<SessionControlEvent>& controlEvents() override { return m_controls; }
    // The event carries only a position and a time; the score is left to the session code under
    // test.
    void fire(double x, double y, std::int64_t time) { m_shots.emit(ShotEvent{x, y, time}); }

private:
    EventStream<AnyShotEvent> m_shots;
    EventStream<SessionControlEvent> m_controls;
};

}  // namespace

class TestLiveViewFeed : public QObject {
    Q_OBJECT

private:
    // Filled by initTestCase, which Qt Test runs before the other slots.
    TargetCatalogue m_catalogue;

private Q_SLOTS:
    void initTestCase() {
        // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame.
        // The named variable keeps that object, and so the captured this, alive until waitFor
        // returns.
        auto load = [this]() -> QCoro::Task<QString> {
            try {
                m_catalogue = TargetCatalogue(co_await loadCatalogue(shippedCataloguePath()));
            } catch (const Failure& failure) {
                // The failure becomes the returned text, so the QCOMPARE below prints the reason;
                // an empty text means the catalogue loaded.
                co_return failure.text();
            }
            co_return QString();
        };
        QCOMPARE(QCoro::waitFor(load()), QString());
        // A later test takes front() of this list, which is undefined on an empty one.
        QVERIFY(!m_catalogue.targets().empty());
    }

    // Which message a change sends, and the member of it that shows the change.
    void updates_data() {
        // An empty type means that no message may be sent. The member is a JSON pointer and the
        // value its dumped JSON, so texts keep their quotes ("9.5") while 3, true, null and []
        // have none.
        QTest::addColumn<LiveViewInput>("before");
        QTest::addColumn<LiveViewInput>("now");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");

        // Each state grows from the one before: sighting shots 9.5 and 10.4, then a match with
        // 9.0, 8.0 and 10.0. A series holds three shots here, so the next shot after full opens
        // Series 2.
        const SessionState empty = sighting();
        const SessionState one = fire(empty, 9.5);
        const SessionState two = fire(one, 10.4);
        const SessionState full = fireAll(started(two), {9.0, 8.0, 10.0});
        const LiveViewInput ready = [&] {
            LiveViewInput input = withSession(two);
            SecondaryEtDeviceInfo lane;
            lane.lane = 3;
            input.connection = DeviceReady{lane};
            return input;
        }();
        LiveViewInput lost = ready;
        // Keeps the device info of ready, so the two inputs differ in the connection state alone.
        lost.connection = DeviceNotConnected{std::get<DeviceReady>(ready.connection).info};
        LiveViewInput whole = withSession(two);
        whole.display.scoreCornerPaneMode = ScoreCornerPaneMode::integer;
        LiveViewInput singleShot = withSession(two);
        singleShot.display.shotDisplayMode = ShotDisplayMode::singleShot;
        // A copy, so that the fixture's own target keeps its id and name.
        auto otherFace = std::make_shared<TargetDefinition>(*makeTarget());
        otherFace->uuid = QStringLiteral("air-rifle");
        otherFace->name = QStringLiteral("Air Rifle");

        QTest::newRow("first shot") << withSession(empty) << withSession(one) << "shot"
                                    << "/shot/score"
                                    << R"("9.5")";
        // Sighting shots have no total, so the message carries an empty text, not 19.9.
        QTest::newRow("next shot") << withSession(one) << withSession(two) << "shot"
                                   << "/seriesTotal"
                                   << R"("")";
        // 9.0 + 8.0 gives 17.0; the two sighting shots fired before the match are not counted.
        QTest::newRow("next match shot") << withSession(fire(started(two), 9.0))
                                         << withSession(fireAll(started(two), {9.0, 8.0})) << "shot"
                                         << "/seriesTotal"
                                         << R"("17.0")";
        // A shot message can only add to the series on the page. The fourth match shot starts
        // another one, so the whole page is sent.
        QTest::newRow("a new series")
            << withSession(full) << withSession(fire(full, 7.0)) << "snapshot"
            << "/series/title"
            << R"("Series 2")";
        QTest::newRow("focus moved back")
            << withSession(two) << withSession(focused(two, selectPreviousShot)) << "snapshot"
            << "/current/score"
            << R"("9.5")";
        // The new shot takes the focus forward again, but the series on the page stays the same,
        // so the short message is enough.
        QTest::newRow("a shot with the focus back in the same series")
            << withSession(focused(two, selectPreviousShot)) << withSession(fire(two, 8.0))
            << "shot"
            << "/shot/n"
            << "3";
        QTest::newRow("match started")
            << withSession(two) << withSession(started(two)) << "snapshot"
            << "/series/isMatch"
            << "true";
        QTest::newRow("face changed")
            << withSession(empty) << withSession(sighting(otherFace)) << "snapshot"
            << "/face/name"
            << R"("Air Rifle")";
        // The name travels as plain text, with its angle brackets neither escaped nor removed.
        QTest::newRow("shooter with markup")
            << withSession(two) << withSession(withShooter(two, QStringLiteral("Anna <b>")))
            << "snapshot"
            << "/shooter"
            << R"("7 Anna <b>")";
        QTest::newRow("connection lost") << ready << lost << "snapshot"
                                         << "/connection/state"
                                         << R"("lost")";
        QTest::newRow("connection back") << lost << ready << "snapshot"
                                         << "/connection/text"
                                         << R"("Connected")";
        // The big score as the score pane writes it; the list as the window's list does.
        QTest::newRow("whole scores") << withSession(two) << whole << "snapshot"
                                      << "/current/paneScore"
                                      << R"("10")";
        QTest::newRow("whole scores, the list's decimals")
            << withSession(two) << whole << "snapshot"
            << "/current/score"
            << R"("10.4")";
        // NaN has no JSON form and is unequal even to itself. The member must really be null, or
        // the comparison of whole pages in updates() would fail.
        QTest::newRow("shot without a position")
            << withSession(two) << withSession(fireUnplaced(two)) << "shot"
            << "/shot/x"
            << "null";
        QTest::newRow("display change the page does not show")
            << withSession(two) << singleShot << ""
            << ""
            << "";
        QTest::newRow("same input") << withSession(two) << withSession(two) << ""
                                    << ""
                                    << "";
        QTest::newRow("session started again")
            << withSession(two) << withSession(sighting()) << "snapshot"
            << "/series/shots"
            << "[]";
    }

    void updates() {
        QFETCH(LiveViewInput, before);
        QFETCH(LiveViewInput, now);
        QFETCH(QString, type);
        QFETCH(QString, member);
        QFETCH(QString, value);

        const std::optional<json> update = liveViewUpdate(before, now);
        if (type.isEmpty()) {
            // The dump is made only when there is an update, since an empty optional must not be
            // dereferenced.
            QVERIFY2(!update, update ? update->dump().c_str() : "");
            return;
        }
        QVERIFY(update);
        const json& message = *update;
        QCOMPARE(QString::fromStdString(message.value("type", "")), type);
        // The number belongs to each viewer's connection and is added by the server when it sends.
        QVERIFY(!message.contains("seq"));
        const json::json_pointer pointer(member.toStdString());
        // Checked first because operator[] on a const json cannot create a missing member and
        // needs it to exist.
        QVERIFY2(message.contains(pointer), message.dump().c_str());
        QCOMPARE(QString::fromStdString(message[pointer].dump()), value);
        // The page shows the snapshot of now after it took the message.
        if (type == QStringLiteral("snapshot")) {
            QVERIFY(message == liveViewSnapshot(now));
        } else {
            // Applies the message to the old page and compares everything, so a member that a shot
            // changes but the message leaves out is caught here, even if no row names it.
            QVERIFY(liveViewAfterShot(liveViewSnapshot(before), message) == liveViewSnapshot(now));
        }
    }

    // The snapshot of a match in progress on a lane, as the window shows it.
    void snapshotOfAMatch() {
        LiveViewInput input = withSession(matchInProgress());
        SecondaryEtDeviceInfo lane;
        lane.lane = 3;
        // A device that is connected but not yet ready shows as "connecting"; DeviceReady in the
        // rows above gives "Connected".
        input.connection = DeviceConnected{lane};
        input.faceVersion = 4;
        const json page = liveViewSnapshot(input);

        QCOMPARE(page["lane"], "Lane 3");
        QCOMPARE(page["connection"], (json{{"state", "connecting"}, {"text", "Initializing"}}));
        QCOMPARE(page["face"]["svg"], "/face.svg?t=tok&v=4");
        QCOMPARE(page["face"]["name"], "Air Pistol");
        QCOMPARE(page["series"]["title"], "Series 2");
        QCOMPARE(page["series"]["total"], "7.0");
        QCOMPARE(page["series"]["shots"].size(), std::size_t(1));
        // An index into the shots of the series shown, not a shot number: the same shot has n = 6.
        QCOMPARE(page["newest"], 0);
        QCOMPARE(page["current"], page["series"]["shots"][0]);
        // 9.96 + 8.5 + 10.1 + 7.0, written as the match pane writes it.
        QCOMPARE(page["matchTotal"], "35.6");
        const json shot = page["current"];
        // Only four match shots were fired, so the numbering runs on from the sighting shots
        // instead of starting again with the match.
        QCOMPARE(shot["n"], 6);
        QCOMPARE(shot["dir"], "\u2191");
        QCOMPARE(shot["caliberMm"], 4.5);
        QCOMPARE(page["texts"]["noShots"], "No shots yet");

        // The focus on a closed series: its shots, and the newest mark nowhere.
        input.session = focused(*input.session, selectFirstShot);
        const json back = liveViewSnapshot(input);
        QCOMPARE(back["series"]["title"], "Sighting");
        QCOMPARE(back["series"]["total"], "");
        QVERIFY(back["newest"].is_null());
        QCOMPARE(back["current"]["score"], "9.0");
    }

    // The SVG shows the painter's face: the same picture as the face painted directly, centred
    // on the rings, in a viewBox of the stated extent.
    void faceSvgIsThePaintersFace() {
        // The sizes below hold for this one face, so its name is checked before them.
        const TargetRef face = m_catalogue.targets().front();
        const double extent = faceExtentMm(*face);
        QVERIFY(extent > 0);
        // The page opens on the rings (the air rifle's 48.5 mm bounds), not on the 80 mm card;
        // a face without bounds on its card.
        QCOMPARE(face->name, QStringLiteral("10 m Air Rifle"));
        QCOMPARE(extent, 40.0);
        // Half of the 48.5 mm bounds: extents are measured from the centre, so the 80 mm card
        // likewise gives 40.
        QCOMPARE(faceViewMm(*face), 24.25);
        TargetDefinition unbounded = *face;
        unbounded.bounds = {};
        QCOMPARE(faceViewMm(unbounded), 40.0);
        QSvgRenderer renderer(faceSvg(*face));
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBoxF(), QRectF(-extent, -extent, 2 * extent, 2 * extent));

        constexpr int side = 300;
        QImage fromSvg(side, side, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so both pictures start from the same transparent
        // ground.
        fromSvg.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&fromSvg);
            renderer.render(&painter);
        }
        QImage direct(side, side, QImage::Format_ARGB32);
        direct.fill(Qt::transparent);
        {
            QPainter painter(&direct);
            painter.setRenderHint(QPainter::Antialiasing);
            // The painter maps the worldRect onto itself: face millimetres, as in the SVG.
            painter.scale(side / (2 * extent), side / (2 * extent));
            painter.translate(extent, extent);
            const std::vector<Shot> none;
            paintTargetFace(painter, worldRectMm(*face), *face, none, std::optional<Shot>(),
                            std::nullopt, TargetColours::light());
        }
        int differing = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QColor a = fromSvg.pixelColor(x, y);
                const QColor b = direct.pixelColor(x, y);
                // The limit is on the sum of the four channels: a grey that is off by 32 in red,
                // green and blue gives 96 and passes, one off by 33 gives 99 and counts.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                        std::abs(a.blue() - b.blue()) + std::abs(a.alpha() - b.alpha()) >
                    96) {
                    ++differing;
                }
            }
        }
        // Ring texts and antialiased edges may differ a little; a shifted or scaled face not.
        QVERIFY2(differing < side * side / 50, qPrintable(QString::number(differing)));

        // A changed definition under the same id is drawn again.
        auto wider = std::make_shared<TargetDefinition>(*face);
        // Doubling the left edge together with the width keeps the card centred on the rings; the
        // width alone would stretch it to one side.
        wider->worldRect.width.value *= 2;
        wider->worldRect.x.value *= 2;
        QVERIFY(faceExtentMm(*wider) > extent);
        QCOMPARE(QSvgRenderer(faceSvg(*wider)).viewBoxF().width(), 2 * faceExtentMm(*wider));
    }

    // Shots through the session holder reach the server one message each, in order, with the
    // face handed over before the snapshot that names it.
    void shotsThroughTheHolder() {
        // The order matters: each object is built on those above it and is destroyed before them.
        PreferencesFixture files;
        PreferencesStore store(files.path());
        AppDiagnostics diagnostics;
        FakeDevices devices;
        SessionController controller(devices, store, m_catalogue, diagnostics);
        SessionHolder holder(controller);
        holder.add(WatchSession{});
        holder.add(LoadLastTarget{});
        // The target is loaded asynchronously, so the feed is attached only once there is a
        // session to show.
        QTRY_VERIFY(holder.state().hasSession());

        Server endpoint;
        QCOMPARE(endpoint.start(0), std::nullopt);
        livetest::InMemoryLiveViewServer& server = endpoint.server();
        LiveViewFeed feed(endpoint, endpoint.token());
        feed.follow(holder);
        QCOMPARE(server.faces.size(), std::size_t(1));
        QCOMPARE(server.faces.front(), faceSvg(*controller.target()));
        QCOMPARE(server.snapshot()["face"]["svg"],
                 "/face.svg?t=" + endpoint.token().toStdString() + "&v=1");
        // Later counts are relative to this, whatever the feed sent while attaching.
        const std::size_t before = server.sent.size();

        // Each shot is one message, and a page that took it shows what a page connecting now
        // is given.
        for (int k = 1; k <= 4; ++k) {
            // A copy of the page before the shot, because the server's snapshot moves on with it.
            const json page = server.snapshot();
            // Multiples of a quarter are exact in a double, so x can be compared for equality
            // below.
            devices.fire(k * 0.5, -k * 0.25, k);
            QTRY_COMPARE(server.sent.size(), before + static_cast<std::size_t>(k));
            const json& message = server.sent.back();
            QCOMPARE(message["type"], "shot");
            QCOMPARE(message["shot"]["x"], k * 0.5);
            QCOMPARE(liveViewAfterShot(page, message), server.snapshot());
        }
        QCOMPARE(server.snapshot()["series"]["shots"].size(), std::size_t(4));
        QCOMPARE(server.snapshot()["current"], server.sent.back()["shot"]);
        // Shots leave the target alone, so the face is not handed over again.
        QCOMPARE(server.faces.size(), std::size_t(1));

        // The language: the page's captions and the program's own titles switch with it.
        AppTexts texts;
        // Following the texts sends nothing by itself; only a change of language does.
        feed.follow(texts);
        QCOMPARE(server.sent.size(), before + 4);
        texts.setLocale(AppLocale::ru);
        QCOMPARE(server.sent.size(), before + 5);
        // Refers into the server's list, so use it only until the next message is sent.
        const json& page = server.sent.back();
        QCOMPARE(page["type"], "snapshot");
        QCOMPARE(page["lang"], "ru");
        QCOMPARE(page["texts"]["noShots"], "Выстрелов пока нет");
        QCOMPARE(page["series"]["title"], "Пристрелка");
        QCOMPARE(server.snapshot(), page);
        QCOMPARE(server.languages.back(), QStringLiteral("ru"));
        // The expected texts of the other tests are in English.
        texts.setLocale(AppLocale::en);
    }

    // Same text, same picture; another text, another picture; whole modules with the margin.
    void qrCodes() {
        const QString address =
            QStringLiteral("http://192.168.20.7:8765/?t=AbCdEfGhIjKlMnOpQrStUvWxYz012345");
        const QrCode code = qrCode(address);
        QVERIFY(code.version >= 1 && code.version <= 40);
        // One pixel per module: 17 + 4 * version modules and a margin of 4 on both sides. Version
        // 1 gives 21 + 8 = 29, and pixel 4 is the first module.
        QCOMPARE(code.image.width(), 17 + 4 * code.version + 8);
        QCOMPARE(code.image.height(), code.image.width());
        // The margin is light, the finder pattern's corner dark.
        QCOMPARE(code.image.pixelColor(3, 3), QColor(Qt::white));
        QCOMPARE(code.image.pixelColor(4, 4), QColor(Qt::black));
        QCOMPARE(qrCode(address).image, code.image);
        QVERIFY(qrCode(QString(address).replace(QLatin1Char('7'), QLatin1Char('8'))).image !=
                code.image);

        // Lower-case letters need the byte mode, and the largest QR code holds 2953 bytes. Such a
        // text yields version 0 and a null image.
        const QrCode tooLong = qrCode(QString(4000, QLatin1Char('x')));
        QCOMPARE(tooLong.version, 0);
        QVERIFY(tooLong.image.isNull());
    }

    void ports_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        // A refused text is written as -1, which no quint16 can be, so it cannot be mistaken for a
        // port. Zero is refused too, although a socket would take it as "any free port".
        QTest::newRow("default") << "8765" << 8765;
        QTest::newRow("blanks around") << " 80 " << 80;
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("too high") << "65536" << -1;
        QTest::newRow("not a number") << "80a" << -1;
        QTest::newRow("negative") << "-80" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void ports() {
        QFETCH(QString, text);
        QFETCH(int, port);
        const std::optional<quint16> parsed = parsePort(text);
        QCOMPARE(parsed ? int(*parsed) : -1, port);
    }

    void addressWithoutANetwork() {
        // With no network address to choose from, the link falls back to loopback.
        QCOMPARE(liveViewAddress(rangeNetworkAddress({}), 8765, QStringLiteral("abc")),
                 QStringLiteral("http://127.0.0.1:8765/?t=abc"));
    }
};

// The face test paints images and text, which needs a GUI application and not just an event loop.
QTEST_MAIN(TestLiveViewFeed)
#include "test_live_view_feed.moc"
