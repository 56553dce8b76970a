// The live view from end to end: the program's own services with the live view switched on in
// them, a simulated target on loopback on a thread of its own, and the page in headless chromium
// at the live view's address. After every shot the page must show what the program's session
// holds: the shots of the series in focus with their numbers, scores and holes, the shot in
// focus, the series and match totals, written as the window writes them. The target's link is
// cut while the page watches: the page shows the link gone, then back, and the shots after it
// join the same series, none lost and none twice.

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <semaphore>

#include "app/startup.h"
#include "devices/device_connection_holder.h"
#include "devices/device_fixtures.h"
#include "headless_browser.h"
#include "liveview/live_view_service.h"
#include "protocol/et_shot.h"
#include "session/session_holder.h"
#include "settings/app_texts.h"
#include "simulator/target_simulator.h"
#include "targets/catalogue.h"
#include "targets/shot_direction.h"
#include "transport/async_wait.h"
#include "ui/devices/device_rules.h"
#include "ui/holder_providers.h"

using namespace tavik;
using liveviewtest::HeadlessBrowser;

namespace {

// 25 m precision pistol: five shots to a match series, so a few shots open a new one.
const QString kPistol = QStringLiteral("f8d8bfc9-f886-4a2a-a535-fd31abc0fff6");
constexpr std::size_t kShotsPerSeries = 5;

// The simulated target on a thread of its own, as a real target is another machine: its sends
// and the program's receipt never share an event loop.
class TargetThread : public QThread {
public:
    ~TargetThread() override {
        quit();
        wait();
    }

    // Starts the thread and the target's TCP listener on loopback; false when it cannot listen.
    bool begin() {
        start();
        m_ready.acquire();
        return m_port != 0;
    }
    [[nodiscard]] quint16 port() const { return m_port; }

    // Runs f on the target's thread and waits for it.
    void call(const std::function<void(sim::TargetSimulator&)>& f) {
        QMetaObject::invokeMethod(
            m_context, [this, &f] { f(*m_target); }, Qt::BlockingQueuedConnection);
    }

protected:
    void run() override {
        QObject context;
        sim::TargetSimulatorConfig config;
        config.udpPort.reset();
        sim::TargetSimulator target(config);
        try {
            target.start();
            m_port = target.tcpPort();
        } catch (const std::exception& failure) {
            qWarning("the simulated target cannot start: %s", failure.what());
        }
        m_context = &context;
        m_target = &target;
        m_ready.release();
        if (m_port != 0) {
            exec();
        }
    }

private:
    QObject* m_context = nullptr;
    sim::TargetSimulator* m_target = nullptr;
    quint16 m_port = 0;
    std::binary_semaphore m_ready{0};
};

// One run of the program's services, without a window, sending nothing but to loopback: the
// target's record is listed free (as the search would list it), so that the program finds it
// again by itself after a loss.
struct Program {
    Program() {
        StartupOptions options = quietStartupOptions(dir.filePath(QStringLiteral("prefs.ini")));
        options.extraDiscoverySources.push_back(&listed);
        test::runTask(startUp(registry, options));
        texts.follow(provideSettingsHolder(registry));
    }

    [[nodiscard]] SessionHolder& session() { return provideSessionHolder(registry); }
    [[nodiscard]] DeviceConnectionHolder& connection() {
        return provideDeviceConnectionHolder(registry);
    }
    [[nodiscard]] bool ready() { return std::holds_alternative<DeviceReady>(connection().state()); }
    [[nodiscard]] const Session& current() { return session().state().session->session; }
    [[nodiscard]] std::size_t shotCount() {
        const auto& state = session().state().session;
        return state ? state->session.shots.size() : 0;
    }

    QTemporaryDir dir;
    test::FakeSource listed;
    ServiceRegistry registry;
    AppTexts texts;
};

// Everything a viewer reads off the page.
const QString kReadPage = QStringLiteral(R"((() => {
    const $ = (id) => document.getElementById(id);
    const face = $('face');
    return {
        state: $('connection').dataset.state,
        connection: $('connection').textContent,
        reconnecting: !$('reconnecting').hidden,
        lane: $('lane').textContent,
        faceName: face.hidden ? '' : $('face-name').textContent,
        faceShown: !face.hidden && face.complete && face.naturalWidth > 0,
        seriesTitle: $('series-title').textContent,
        seriesTotal: $('series-total').textContent,
        matchTotal: $('match-total').textContent,
        currentNumber: $('current-number').textContent,
        currentScore: $('current-score').textContent,
        rows: [...document.querySelectorAll('#shots > li')].map(li => [li.dataset.n,
            li.querySelector('.n').textContent, li.querySelector('.score').textContent,
            li.querySelector('.dir').textContent, li.classList.contains('inner') ? 'inner' : '']
            .join('|')),
        newestRows: [...document.querySelectorAll('#shots > li.newest')].map(li => li.dataset.n),
        holes: [...document.querySelectorAll('#holes circle')].map(c => ({
            n: c.dataset.n, x: Number(c.getAttribute('cx')), y: Number(c.getAttribute('cy')),
            r: Number(c.getAttribute('r')), newest: c.classList.contains('newest')})),
    };
})())");

// Written independently of the program's formatting: the display settings are the defaults,
// which show scores and sums with one decimal.
QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// A step of the test that checks as it goes: the test function ends where the step failed.
#define STEP(call)                        \
    do {                                  \
        call;                             \
        if (QTest::currentTestFailed()) { \
            return;                       \
        }                                 \
    } while (false)

QStringList strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& item : array.toArray()) {
        out << item.toString();
    }
    return out;
}

}  // namespace

class TestLiveViewE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<Program> m_program;
    std::unique_ptr<LiveViewService> m_liveView;
    std::unique_ptr<TargetThread> m_target;
    std::unique_ptr<HeadlessBrowser> m_browser;
    IpDeviceInfo m_record;
    TargetRef m_face;
    // What the target fired, in order, y upwards as it reports them.
    QList<QPointF> m_fired;
    quint32 m_time = 0;

    HeadlessBrowser& page() { return *m_browser; }

    // The series the page shows: the last, as the focus is always on the newest shot or, right
    // after the match started, on none.
    Series shownSeries() { return m_program->current().series.back(); }

    // Fires a shot and waits until the session holds it.
    void fire(double x, double y) {
        const std::size_t before = m_program->shotCount();
        int reached = 0;
        m_time += 1000;
        m_target->call([&](sim::TargetSimulator& target) {
            reached = target.sendShot(EtShot{m_time, x, y});
        });
        QCOMPARE(reached, 1);
        m_fired.append({x, y});
        QTRY_COMPARE_WITH_TIMEOUT(m_program->shotCount(), before + 1, 10000);
    }

    // Waits until the page shows the session's series in focus, its shot in focus and the
    // target connected; then compares all the page shows with the session.
    void pageShowsSession() {
        // Copies: the holder's state may move on while the page is waited for.
        const Session session = m_program->current();
        const Series series = shownSeries();
        const QString focus =
            session.currentShot ? QString::number(session.currentShot->number) : QString();
        QVERIFY2(page().waitFor(
                     QStringLiteral("document.querySelectorAll('#shots > li').length === %1 && "
                                    "document.getElementById('current-number').textContent === "
                                    "%2 && document.getElementById('connection').dataset.state "
                                    "=== 'connected'")
                         .arg(series.shots.size())
                         .arg(HeadlessBrowser::quoted(focus))),
                 qPrintable(page().error()));
        const QJsonObject shown = page().evaluate(kReadPage).toObject();
        QVERIFY2(!shown.isEmpty(), qPrintable(page().error()));

        QCOMPARE(shown["reconnecting"].toBool(), false);
        QCOMPARE(shown["faceName"].toString(), m_face->name);
        QCOMPARE(shown["seriesTitle"].toString(),
                 series.isMatch ? QStringLiteral("Series %1").arg(series.index)
                                : QStringLiteral("Sighting"));
        QCOMPARE(shown["seriesTotal"].toString(),
                 series.totals ? oneDecimal(series.totals->decimalSum) : QString());
        const auto& match = session.matchSeries;
        QCOMPARE(shown["matchTotal"].toString(),
                 match && match->totals ? oneDecimal(match->totals->decimalSum) : QString());
        QCOMPARE(shown["currentScore"].toString(),
                 session.currentShot ? oneDecimal(session.currentShot->score) : QString());

        QStringList rows;
        QStringList newest;
        for (const Shot& shot : series.shots) {
            const QString n = QString::number(shot.number);
            rows << QStringList{n, n, oneDecimal(shot.score), directionArrow(shot.direction),
                                shot.innerTen ? QStringLiteral("inner") : QString()}
                        .join(u'|');
        }
        if (!series.shots.empty()) {
            newest << QString::number(series.shots.back().number);
        }
        QCOMPARE(strings(shown["rows"]), rows);
        QCOMPARE(strings(shown["newestRows"]), newest);

        // One hole per shot with a position, where the session has it (y downwards, as the
        // face is drawn), as wide as the shot's bullet.
        QHash<QString, QJsonObject> holes;
        for (const QJsonValue& hole : shown["holes"].toArray()) {
            const QJsonObject circle = hole.toObject();
            QVERIFY2(!holes.contains(circle["n"].toString()), "two holes of one shot");
            holes.insert(circle["n"].toString(), circle);
        }
        qsizetype positioned = 0;
        for (const Shot& shot : series.shots) {
            const QString n = QString::number(shot.number);
            if (!std::isfinite(shot.x) || !std::isfinite(shot.y)) {
                QVERIFY2(!holes.contains(n), qPrintable(n + QStringLiteral(" has no position")));
                continue;
            }
            ++positioned;
            QVERIFY2(holes.contains(n), qPrintable(QStringLiteral("no hole for shot ") + n));
            const QJsonObject& hole = holes[n];
            QCOMPARE(hole["x"].toDouble(), shot.x);
            QCOMPARE(hole["y"].toDouble(), shot.y);
            QCOMPARE(hole["r"].toDouble(), shot.caliber / 2);
            QCOMPARE(hole["newest"].toBool(), shot.number == series.shots.back().number);
        }
        QCOMPARE(holes.size(), positioned);
    }

    // The page as a browser on the range opens it: the live view's own address, on loopback.
    [[nodiscard]] QUrl pageUrl() const {
        QUrl url(m_liveView->address());
        url.setHost(QStringLiteral("127.0.0.1"));
        return url;
    }

private Q_SLOTS:
    void initTestCase() {
        m_program = std::make_unique<Program>();
        SessionHolder& session = m_program->session();
        QTRY_VERIFY_WITH_TIMEOUT(session.isIdle() && session.state().hasSession(), 10000);
        m_face = m_program->registry.get<TargetCatalogue>().findByUuid(kPistol);
        QVERIFY(m_face);
        QCOMPARE(std::size_t(m_face->defaultShotsPerSerie), kShotsPerSeries);
        session.add(SelectTarget{m_face});
        QTRY_VERIFY_WITH_TIMEOUT(session.isIdle() && m_program->current().target == m_face, 10000);

        // Switched on as the settings do; on a port the system chooses, not the range's one.
        QVERIFY(m_program->registry.isRegistered<LiveViewServers>());
        m_liveView = std::make_unique<LiveViewService>(
            m_program->registry, m_program->texts, m_program->registry.get<LiveViewServers>().make);
        m_liveView->setPort(0);
        m_liveView->switchOn();
        QVERIFY2(m_liveView->isOn(), qPrintable(m_liveView->failure()));
        QVERIFY(QUrlQuery(pageUrl()).queryItemValue(QStringLiteral("t")).size() == 32);
        QVERIFY(pageUrl().port() > 0);

        m_target = std::make_unique<TargetThread>();
        QVERIFY2(m_target->begin(), "the simulated target cannot listen on loopback");
        m_record = test::targetRecord(m_target->port());

        m_browser = std::make_unique<HeadlessBrowser>();
        QVERIFY2(m_browser->start(), qPrintable(m_browser->error()));
    }

    void cleanupTestCase() {
        // The page goes first, then the live view, then the target; the program last.
        m_browser.reset();
        m_liveView.reset();
        m_target.reset();
        m_program.reset();
    }

    void pageFollowsTheSessionAcrossALostLink() {
        // Before any target: the session's face, no connection, no shots.
        QVERIFY2(page().open(pageUrl()), qPrintable(page().error()));
        QVERIFY2(
            page().waitFor(QStringLiteral("Number(document.documentElement.dataset.seq) >= 1 && "
                                          "document.getElementById('face').naturalWidth > 0")),
            qPrintable(page().error()));
        QJsonObject shown = page().evaluate(kReadPage).toObject();
        QCOMPARE(shown["state"].toString(), "none");
        QCOMPARE(shown["lane"].toString(), "");
        QCOMPARE(shown["faceName"].toString(), m_face->name);
        QVERIFY(shown["faceShown"].toBool());
        QCOMPARE(strings(shown["rows"]), QStringList());
        // The page opens on the face's rings (its bounds), and the face picture the program
        // serves meets the holes' millimetres there: the overlay's edges fall on the same
        // millimetres of the picture, within half a pixel.
        const QJsonValue boxes = page().evaluate(QStringLiteral(R"((async () => {
            const numbers = (box) => (box || '').trim().split(/[\s,]+/).map(Number);
            const face = document.getElementById('face');
            const holes = document.getElementById('holes');
            const svg = await (await fetch(face.src)).text();
            const served = numbers(new DOMParser().parseFromString(svg, 'image/svg+xml')
                .documentElement.getAttribute('viewBox'));
            const shown = numbers(holes.getAttribute('viewBox'));
            const r = face.getBoundingClientRect();
            const o = holes.getBoundingClientRect();
            const offBy = (mm) => Math.abs((r.x + (mm - served[0]) / served[2] * r.width) -
                                           (o.x + (mm - shown[0]) / shown[2] * o.width));
            return {shown, off: Math.max(offBy(shown[0]), offBy(shown[0] + shown[2]), offBy(0))};
        })())"));
        QVERIFY2(boxes.isObject(), qPrintable(page().error()));
        const double half = std::max(m_face->bounds.width, m_face->bounds.height) / 2;
        QCOMPARE(boxes["shown"].toArray(), QJsonArray({-half, -half, 2 * half, 2 * half}));
        QVERIFY2(boxes["off"].toDouble() < 0.5,
                 qPrintable(QString::number(boxes["off"].toDouble())));

        m_program->listed.publish({m_record});
        m_program->connection().add(ConnectDevice{m_record});
        QTRY_VERIFY_WITH_TIMEOUT(m_program->ready(), 10000);
        STEP(pageShowsSession());
        shown = page().evaluate(kReadPage).toObject();
        QCOMPARE(shown["lane"].toString(), "Lane 4");
        QCOMPARE(shown["connection"].toString(),
                 connectionStatusText(DeviceReady{TavikDeviceInfo(m_record)}));

        // Sighting: an inner ten, a shot the target could not place, one further out.
        const double nowhere = std::numeric_limits<double>::quiet_NaN();
        for (const QPointF& hole :
             {QPointF(3.0, -2.0), QPointF(nowhere, nowhere), QPointF(-40.5, 61.25)}) {
            STEP(fire(hole.x(), hole.y()));
            STEP(pageShowsSession());
        }
        QVERIFY(m_program->current().shots[0].innerTen);

        // The match starts with an empty series 1; its sixth shot opens series 2.
        m_program->session().add(StartMatch{});
        QTRY_VERIFY(m_program->session().isIdle() && m_program->current().series.size() == 2);
        STEP(pageShowsSession());
        const QList<QPointF> match{{12.5, 8.0}, {-30.25, -15.5}, {70.0, 0.0},   {0.0, -110.75},
                                   {5.5, 5.5},  {-2.0, 1.0},     {150.0, 150.0}};
        for (const QPointF& hole : match) {
            STEP(fire(hole.x(), hole.y()));
            STEP(pageShowsSession());
        }
        QCOMPARE(m_program->current().series.size(), std::size_t(3));
        QCOMPARE(shownSeries().shots.size(), std::size_t(2));

        // The target drops the link and refuses the program's next tries: the page says so
        // while keeping what it showed, and its own socket to the program stays open.
        m_target->call([](sim::TargetSimulator& target) {
            target.setFault(sim::Fault{sim::Fault::Kind::close, 0, std::nullopt});
            target.dropTcpClients();
        });
        // The state and the window's words for it, read at one moment: the program's tries
        // pass through "connecting" for a moment each.
        const QString lookingUp =
            connectionStatusText(DeviceNotConnected{TavikDeviceInfo(m_record)});
        QVERIFY2(page().waitFor(
                     QStringLiteral("document.getElementById('connection').dataset.state === "
                                    "'lost' && document.getElementById('connection').textContent "
                                    "=== %1")
                         .arg(HeadlessBrowser::quoted(lookingUp))),
                 qPrintable(page().error()));
        QVERIFY(!m_program->ready());
        shown = page().evaluate(kReadPage).toObject();
        QCOMPARE(shown["reconnecting"].toBool(), false);
        QCOMPARE(strings(shown["rows"]).size(), qsizetype(2));

        // The target answers again: the program is back by itself, and the series goes on.
        m_target->call([](sim::TargetSimulator& target) { target.setFault(sim::Fault{}); });
        QTRY_VERIFY_WITH_TIMEOUT(m_program->ready(), 30000);
        STEP(pageShowsSession());
        const QList<QPointF> after{{20.0, -20.0}, {-8.25, 33.0}, {260.0, 0.0}, {1.0, 1.0}};
        for (const QPointF& hole : after) {
            STEP(fire(hole.x(), hole.y()));
            STEP(pageShowsSession());
        }
        QCOMPARE(m_program->current().series.size(), std::size_t(4));

        // Every shot the target fired is in the session once, in order; the match numbers its
        // shots 1 … 11 across its series.
        const Session session = m_program->current();
        QCOMPARE(session.shots.size(), std::size_t(m_fired.size()));
        for (std::size_t i = 0; i < session.shots.size(); ++i) {
            const Shot& shot = session.shots[i];
            const QPointF& fired = m_fired[qsizetype(i)];
            if (std::isnan(fired.x())) {
                QVERIFY(std::isnan(shot.x) && std::isnan(shot.y));
            } else {
                QCOMPARE(shot.x, fired.x());
                QCOMPARE(shot.y, -fired.y());
            }
        }
        QVERIFY(session.matchSeries);
        QCOMPARE(session.matchSeries->shots.size(), std::size_t(match.size() + after.size()));
        for (std::size_t i = 0; i < session.matchSeries->shots.size(); ++i) {
            QCOMPARE(session.matchSeries->shots[i].number, std::int64_t(i + 1));
        }
    }

    // The live view switched off and on again on its port keeps its address, so that the pages
    // open on it come back by themselves and show the session as it is.
    void pageComesBackAfterTheLiveViewWasSwitchedOffAndOn() {
        const QUrl address = pageUrl();
        QVERIFY2(page().waitFor(QStringLiteral("document.getElementById('reconnecting').hidden")),
                 qPrintable(page().error()));
        m_liveView->switchOff();
        QVERIFY2(page().waitFor(QStringLiteral("!document.getElementById('reconnecting').hidden")),
                 qPrintable(page().error()));
        m_liveView->setPort(quint16(address.port()));
        m_liveView->switchOn();
        QVERIFY2(m_liveView->isOn(), qPrintable(m_liveView->failure()));
        QCOMPARE(pageUrl(), address);
        QVERIFY2(page().waitFor(QStringLiteral("document.getElementById('reconnecting').hidden")),
                 qPrintable(page().error()));
        STEP(fire(-2.0, 3.0));
        STEP(pageShowsSession());
    }
};

QTEST_MAIN(TestLiveViewE2e)
#include "test_live_view_e2e.moc"
