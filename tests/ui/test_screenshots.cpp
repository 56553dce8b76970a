// Renders the screens that the README shows, light and dark, English and Russian, into the
// folder named by TAVIK_SCREENSHOT_DIR (the build folder's "screenshots" when unset), and
// checks that each picture holds the screen: the window's size and the sheet's own colours.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "demo/demo_devices.h"
#include "device_list_fixture.h"
#include "discovery/search_socket_set.h"
#include "liveview/live_view_sink.h"
#include "results/results_fixture.h"
#include "session/session_controller.h"
#include "session/session_holder.h"
#include "settings/preference_keys.h"
#include "shooting_rig.h"
#include "targets/catalogue.h"
#include "ui/holder_providers.h"
#include "ui/notification_model.h"
#include "ui/theme_model.h"
#include "ui_rig.h"

using namespace tavik;
using uitest::Rig;

namespace {

// How long a scene waits for work done off the window's thread (reading the journal folder): a
// sanitizer build on a busy machine takes far longer than the usual five seconds.
constexpr int kSlowWork = 30000;

QString screenshotFolder() {
    const QString named = qEnvironmentVariable("TAVIK_SCREENSHOT_DIR");
    const QString folder =
        named.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("screenshots")) : named;
    QDir().mkpath(folder);
    return folder;
}

// Preferences that start the window in a theme and a language.
uitest::Seed themeAndLanguage(const QString& theme, const QString& locale) {
    return [theme, locale](PreferencesStore& store) {
        QCoro::waitFor(store.setString(PreferenceKeys::theme, theme));
        QCoro::waitFor(store.setString(PreferenceKeys::currentLocale, locale));
    };
}

// A live-view server for a picture: it "listens" on the port it is given without taking it
// (8765 may be in use where the pictures are made) and has a token that does not change from
// one picture to the next.
class PictureLiveViewServer final : public LiveViewEndpoint {
public:
    void setLanguage(const QString&) override {}
    void setFaceSvg(QByteArray) override {}
    void setSnapshotSource(std::function<nlohmann::json()>) override {}
    void broadcast(const nlohmann::json&) override {}
    std::optional<QString> start(quint16 port) override {
        m_port = port;
        return std::nullopt;
    }
    void stop() override { m_port = 0; }
    // The picture's token stays the one below.
    void useToken(const QString&) override {}
    [[nodiscard]] bool isListening() const override { return m_port != 0; }
    [[nodiscard]] quint16 port() const override { return m_port; }
    [[nodiscard]] QString token() const override {
        return QStringLiteral("hT3kQ9vLx2NwR7mZp4sYb8cDf1gJe6uA");
    }
    [[nodiscard]] int viewerCount() const override { return 0; }

private:
    quint16 m_port = 0;
};

}  // namespace

class TestScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsSheet_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        for (const char* theme : {"light", "dark"}) {
            for (const char* locale : {"en", "ru"}) {
                QTest::addRow("%s-%s", theme, locale)
                    << QString::fromLatin1(theme) << QString::fromLatin1(locale);
            }
        }
    }
    void settingsSheet() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        Rig rig({1280, 800}, themeAndLanguage(theme, locale));
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        // The pointer leaves the window, so no control shows its hover.
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        const QImage picture = rig.grab();
        QCOMPARE(picture.size(), QSize(1280, 800));
        // The sheet's panel in the middle of the bottom edge, the side bar at the left.
        QQuickItem* panel = rig.item(QStringLiteral("sheetPanel"));
        QVERIFY(panel);
        const QPointF inside = panel->mapToScene(QPointF(8, panel->height() - 4));
        QCOMPARE(picture.pixelColor(inside.toPoint()), rig.app().theme()->surface());
        const QString file = QDir(screenshotFolder())
                                 .filePath(QStringLiteral("settings-%1-%2.png").arg(theme, locale));
        QVERIFY(picture.save(file));
        qInfo().noquote() << "Saved" << file;
    }

    // The settings with the live view on: the address to type and its QR code.
    void settingsLiveView_data() { settingsSheet_data(); }
    void settingsLiveView() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        Rig rig(
            {1280, 800},
            [&](PreferencesStore& store) {
                themeAndLanguage(theme, locale)(store);
                QCoro::waitFor(
                    store.setString(PreferenceKeys::liveViewEnabled, QStringLiteral("true")));
            },
            [](StartupOptions& options) {
                options.liveViewServer = [] { return std::make_unique<PictureLiveViewServer>(); };
            });
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        QQuickItem* code = rig.item(QStringLiteral("liveViewQr"));
        QVERIFY(code);
        // The sheet scrolled down to its end, where the live view's row and the QR code are.
        QQuickItem* sheet = code->parentItem();
        while (sheet && !sheet->inherits("QQuickFlickable")) {
            sheet = sheet->parentItem();
        }
        QVERIFY(sheet);
        const qreal end = sheet->property("contentHeight").toReal() - sheet->height();
        sheet->setProperty("contentY", std::max<qreal>(0, end));
        rig.nextFrame();
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        const QImage picture = rig.grab();
        const QRectF shown = code->mapRectToScene(code->boundingRect());
        QVERIFY2(QRectF(QPointF(0, 0), QSizeF(picture.size())).contains(shown),
                 "the QR code is in the picture whole");
        const QString file =
            QDir(screenshotFolder())
                .filePath(QStringLiteral("settings-liveview-%1-%2.png").arg(theme, locale));
        QVERIFY(picture.save(file));
        qInfo().noquote() << "Saved" << file;
    }

    // The shooting screen on three faces: an air rifle sighting series; an air pistol match
    // with three series and the panes; the 25 m precision face in a match.
    void faces_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        for (const char* scene : {"rifle-sighting", "rifle-sighting-group", "rifle-sighting-click",
                                  "pistol-match", "precision-match"}) {
            for (const char* theme : {"light", "dark"}) {
                for (const char* locale : {"en", "ru"}) {
                    QTest::addRow("%s-%s-%s", scene, theme, locale)
                        << QString::fromLatin1(scene) << QString::fromLatin1(theme)
                        << QString::fromLatin1(locale);
                }
            }
        }
    }
    void faces() {
        QFETCH(QString, scene);
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        Rig rig({1280, 800}, themeAndLanguage(theme, locale));
        // The shots come as a shooter fires them, half a minute or so apart, not all in one
        // moment: the group sheet shows the series' time.
        rig.registry.get<SessionController>().setClock(
            [now = std::int64_t(1765870000000), step = 0]() mutable {
                constexpr std::int64_t kGaps[] = {34, 27, 41, 25, 63, 29, 31, 26};
                now += kGaps[step++ % std::size(kGaps)] * 1000;
                return now;
            });
        uitest::SimulatedTarget target(rig);
        auto& session = provideSessionHolder(rig.registry);
        const auto select = [&](const char* uuid) {
            const TargetRef face =
                rig.registry.get<TargetCatalogue>().findByUuid(QString::fromLatin1(uuid));
            session.add(SelectTarget{face});
            QTRY_VERIFY(session.state().session &&
                        session.state().session->session.target.get() == face.get());
        };
        const auto startMatch = [&] {
            session.add(StartMatch{});
            QTRY_VERIFY(session.state().session->isMatch);
        };
        if (scene == QLatin1String("rifle-sighting")) {
            target.fireGroup(8, 3);
        } else if (scene.startsWith(QLatin1String("rifle-sighting-"))) {
            // A group low and to the left, for the sight correction.
            target.fireGroup(8, 3, -4.2, -2.5);
        } else if (scene == QLatin1String("pistol-match")) {
            select("c8593ce7-165a-4328-819f-68c7256f5414");
            target.fireGroup(4, 30);
            startMatch();
            target.fireGroup(10, 40);
            target.fireGroup(10, 35);
            target.fireGroup(4, 30);
        } else {
            select("f8d8bfc9-f886-4a2a-a535-fd31abc0fff6");
            target.fireGroup(3, 60);
            startMatch();
            target.fireGroup(5, 70);
            target.fireGroup(3, 50);
        }
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        QTest::qWait(800);  // the list's scroll to the newest shot and the row's highlight
        if (scene.startsWith(QLatin1String("rifle-sighting-"))) {
            // The sighting group's figures and the sight correction.
            rig.click(rig.item(QStringLiteral("seriesCard")));
            rig.settleSheets();
            QVERIFY(rig.item(QStringLiteral("groupSheet")));
        }
        if (scene.endsWith(QLatin1String("-click"))) {
            // The sight's click value being typed in.
            rig.click(rig.item(QStringLiteral("clickValueButton")));
            for (const char key : {'0', '.', '2', '5', '\t', '0', '.', '2', '5'}) {
                QTest::keyClick(rig.window(), key);
            }
            QTRY_VERIFY(rig.item(QStringLiteral("clickUpDownInput"))->hasActiveFocus());
            rig.settleSheets();
        }
        const QImage picture = rig.grab();
        QVERIFY(rig.item(QStringLiteral("targetView")));
        QVERIFY(rig.item(QStringLiteral("scorePane")));
        save(picture, QStringLiteral("%1-%2-%3.png").arg(scene, theme, locale));
    }

    // The journal that cannot be written (the header's mark and the notification), and the
    // session a crash interrupted going on (its notification).
    void journalStates_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        for (const char* scene : {"results-not-saved", "session-continued"}) {
            for (const char* theme : {"light", "dark"}) {
                for (const char* locale : {"en", "ru"}) {
                    QTest::addRow("%s-%s-%s", scene, theme, locale)
                        << QString::fromLatin1(scene) << QString::fromLatin1(theme)
                        << QString::fromLatin1(locale);
                }
            }
        }
    }
    void journalStates() {
        QFETCH(QString, scene);
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("journal"));
        if (scene == QLatin1String("results-not-saved")) {
            const QString blocker = dir.filePath(QStringLiteral("blocker"));
            QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
            folder = blocker + QStringLiteral("/journal");
        } else {
            const TargetRef face = test::shippedCatalogue().findByUuid(test::kAirRifleUuid);
            QVERIFY(!test::writeInterruptedSession(folder, test::knownSessionStates(face, 6),
                                                   QStringLiteral("ET 0011AABB"))
                         .isEmpty());
        }
        Rig rig({1280, 800}, themeAndLanguage(theme, locale),
                [&](StartupOptions& options) { options.journalFolder = folder; });
        uitest::SimulatedTarget target(rig);
        if (scene == QLatin1String("results-not-saved")) {
            target.fireGroup(5, 8);
            QTRY_VERIFY(rig.item(QStringLiteral("unsavedMark")));
        } else {
            target.fire(1.0, 2.0);
        }
        QTRY_VERIFY(rig.app().notifications()->shown());
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        QTest::qWait(800);  // the list's scroll to the newest shot and the bar's entrance
        save(rig.grab(), QStringLiteral("%1-%2-%3.png").arg(scene, theme, locale));
    }

    // The device search sheet with a lane server and three targets (one in use, one that can
    // blink), and the device sheet of a connected target.
    void deviceSheets_data() { settingsSheet_data(); }
    void deviceSheets() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        uitest::MadeUpDevices devices;
        {
            Rig rig({1280, 800}, themeAndLanguage(theme, locale), [&](StartupOptions& options) {
                options.extraDiscoverySources.push_back(&devices);
            });
            devices.set(uitest::sampleDeviceList());
            rig.click(rig.item(QStringLiteral("deviceTab")));
            rig.settleSheets();
            QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchRow4")));
            QTRY_VERIFY(!rig.app().theme()->isChanging());
            QTest::mouseMove(rig.window(), QPoint(-1, -1));
            rig.nextFrame();
            save(rig.grab(), QStringLiteral("devices-%1-%2.png").arg(theme, locale));
        }
        {
            // Nothing found: where it looks, and after a while what to check.
            Rig rig({1280, 800}, themeAndLanguage(theme, locale), [](StartupOptions& options) {
                options.searchInterfaces = [] {
                    return QList<SearchInterface>{SearchInterface{
                        QStringLiteral("eth0"), {QHostAddress(QStringLiteral("192.168.10.5"))}}};
                };
                // Nothing is sent anywhere: the requests go to a port of loopback.
                options.searchDestination = QHostAddress(QHostAddress::LocalHost);
            });
            rig.click(rig.item(QStringLiteral("deviceTab")));
            rig.settleSheets();
            QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("deviceSearchHint")), 20000);
            rig.settleSheets();
            QTest::mouseMove(rig.window(), QPoint(-1, -1));
            rig.nextFrame();
            save(rig.grab(), QStringLiteral("devices-none-%1-%2.png").arg(theme, locale));
        }
        Rig rig({1280, 800}, themeAndLanguage(theme, locale));
        uitest::SimulatedTarget target(rig);
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("deviceSheet")));
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        rig.nextFrame();
        save(rig.grab(), QStringLiteral("device-%1-%2.png").arg(theme, locale));
    }

    // The recorded sessions: two finished ones and the one being shot, and one of them opened.
    void history_data() { settingsSheet_data(); }
    void history() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        Rig rig({1280, 800}, themeAndLanguage(theme, locale));
        uitest::SimulatedTarget target(rig);
        auto& session = provideSessionHolder(rig.registry);
        const auto& faces = rig.registry.get<TargetCatalogue>().targets();
        for (const std::size_t face : {std::size_t(1), std::size_t(0)}) {
            target.fireGroup(3, 20);
            session.add(StartMatch{});
            QTRY_VERIFY(session.state().session->isMatch);
            target.fireGroup(10, 25);
            session.add(SelectTarget{faces.at(face)});
            QTRY_VERIFY(session.state().session->session.target.get() == faces.at(face).get());
        }
        target.fireGroup(4, 6);
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("resultsRow")));
        rig.settleSheets();
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("recordedSessionRow2")), kSlowWork);
        QTRY_VERIFY_WITH_TIMEOUT(
            !rig.item(QStringLiteral("busyLine"))->property("running").toBool(), kSlowWork);
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        rig.nextFrame();
        save(rig.grab(), QStringLiteral("recorded-sessions-%1-%2.png").arg(theme, locale));
        rig.click(rig.item(QStringLiteral("recordedSessionRow1")));
        QTRY_VERIFY(rig.item(QStringLiteral("recordedSessionSheet")));
        rig.settleSheets();
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        QTest::qWait(500);  // the list's scroll to the last shot
        save(rig.grab(), QStringLiteral("recorded-%1-%2.png").arg(theme, locale));
    }

    // The progress of the air rifle face over two weeks of recorded sessions, the fifth chosen.
    void progress_data() { settingsSheet_data(); }
    void progress() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("journal"));
        const TargetRef rifle = test::shippedCatalogue().findByUuid(test::kAirRifleUuid);
        // Averages that climb with a dip, twenty match shots each.
        const double centres[] = {9.1, 9.4, 9.3, 9.8, 9.6, 10.0, 10.2};
        const int days[] = {1, 3, 4, 7, 9, 12, 14};
        for (std::size_t k = 0; k < std::size(centres); ++k) {
            std::vector<double> match;
            for (int i = 0; i < 20; ++i) {
                const double spread = 0.2 * ((i * 7 + static_cast<int>(k) * 3) % 11) - 1.0;
                match.push_back(std::clamp(std::round((centres[k] + spread) * 10) / 10, 0.0, 10.9));
            }
            test::recordSessionAt(
                folder, test::sessionStates(rifle, {9.5, 10.1}, match),
                QStringLiteral("ET 0011AABB"),
                QDateTime(QDate(2026, 12, days[k]), QTime(18, 30)).toMSecsSinceEpoch());
        }
        Rig rig({1280, 800}, themeAndLanguage(theme, locale),
                [&](StartupOptions& options) { options.journalFolder = folder; });
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("resultsRow")));
        rig.settleSheets();
        // Newest first: the session of the 9th is the third row.
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("recordedSessionRow2")), kSlowWork);
        rig.click(rig.item(QStringLiteral("recordedSessionRow2")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("progressButton")), kSlowWork);
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("progressButton")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("progressPlot")), kSlowWork);
        rig.settleSheets();
        QTRY_VERIFY_WITH_TIMEOUT(
            !rig.item(QStringLiteral("busyLine"))->property("running").toBool(), kSlowWork);
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        rig.nextFrame();
        save(rig.grab(), QStringLiteral("progress-%1-%2.png").arg(theme, locale));
    }

    // The demo in use: its device search lists the simulated target and lane server; then the
    // target's own shots in a match.
    void demo_data() { settingsSheet_data(); }
    void demo() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        demo::DemoConfig config;
        config.shotIntervalMs = 150;  // a match in a few seconds
        config.shotIntervalSpreadMs = 100;
        config.laneShotIntervalMs = 300;
        demo::DemoDevices devices(config);
        devices.start();
        Rig rig({1280, 800}, themeAndLanguage(theme, locale), [&](StartupOptions& options) {
            const StartupOptions demoOptions = devices.startupOptions(options.preferencesFile);
            options.mdnsInterfaces = demoOptions.mdnsInterfaces;
            options.searchInterfaces = demoOptions.searchInterfaces;
            options.searchDestination = demoOptions.searchDestination;
            options.searchPort = demoOptions.searchPort;
        });
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("deviceSearchRow1")), 15000);
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        rig.nextFrame();
        save(rig.grab(), QStringLiteral("demo-search-%1-%2.png").arg(theme, locale));

        // The target's row (the lane server comes first).
        rig.click(rig.item(QStringLiteral("deviceSearchRow1")));
        QTRY_COMPARE(rig.openSheets(), 0);
        auto& session = provideSessionHolder(rig.registry);
        QTRY_VERIFY_WITH_TIMEOUT(uitest::SimulatedTarget::shotCount(session) >= 3, 15000);
        session.add(StartMatch{});
        QTRY_VERIFY(session.state().session->isMatch);
        QTRY_VERIFY_WITH_TIMEOUT(uitest::SimulatedTarget::shotCount(session) >= 16, 20000);
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        QTest::qWait(400);  // the list's scroll to the newest shot
        save(rig.grab(), QStringLiteral("demo-match-%1-%2.png").arg(theme, locale));

        // Lane 1 of the lane server: its shooter in the header, the match its server started
        // after the sighting shots.
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("searchNewTargetRow")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("deviceSearchRow1")), 15000);
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("deviceSearchRow0")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("laneRow0")), 10000);
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("laneRow0")));
        QTRY_COMPARE(rig.openSheets(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(session.state().session && session.state().session->isMatch &&
                                     session.state().session->session.shooterName &&
                                     uitest::SimulatedTarget::shotCount(session) >= 8,
                                 30000);
        QVERIFY(rig.item(QStringLiteral("shooterLabel")));
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        QTest::qWait(400);
        save(rig.grab(), QStringLiteral("demo-lane-%1-%2.png").arg(theme, locale));
    }

private:
    static void save(const QImage& picture, const QString& name) {
        QCOMPARE(picture.size(), QSize(1280, 800));
        const QString file = QDir(screenshotFolder()).filePath(name);
        QVERIFY(picture.save(file));
        qInfo().noquote() << "Saved" << file;
    }
};

QTEST_MAIN(TestScreenshots)
#include "test_screenshots.moc"
