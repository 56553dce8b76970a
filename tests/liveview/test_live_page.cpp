// The live view's page in a real browser (headless chromium), served by a stand-in for the
// program's server: what a snapshot shows, how shots are added, how the page gets back to the
// program after it was gone, and how it lays out on a phone and on a TV. With
// TAVIK_SCREENSHOT_DIR set, the layouts are also saved as the README's pictures.

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QTest>
#include <QtMath>
#include <memory>

#include "headless_browser.h"
#include "live_page_fixture.h"
#include "targets/catalogue.h"
#include "targets/score_calculator.h"

using namespace tavik;
using liveviewtest::HeadlessBrowser;
using liveviewtest::LivePageServer;

namespace {

const QString kAirRifle = QStringLiteral("aff90c63-1a1f-4b36-9275-a0de26e02b7f");

QJsonObject englishTexts() {
    return {{"title", "Live view"},
            {"lane", "Lane"},
            {"shooter", "Shooter"},
            {"face", "Target"},
            {"series", "Series"},
            {"match", "Match"},
            {"sighting", "Sighting"},
            {"total", "Total"},
            {"shot", "Shot"},
            {"noShots", "No shots yet"},
            {"reconnecting", "Reconnecting…"},
            {"noSession", "No target chosen"}};
}

QJsonValue orNull(std::optional<double> value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject shotJson(int n, std::optional<double> x, std::optional<double> y, const QString& score,
                     bool inner = false, const QString& dir = {}) {
    return {{"n", n},         {"x", orNull(x)}, {"y", orNull(y)},  {"score", score},
            {"inner", inner}, {"dir", dir},     {"caliberMm", 4.5}};
}

// A snapshot of a match series on the air rifle face, `newest` the last shot.
QJsonObject snapshotJson(const LivePageServer& server, const QString& lane, const QString& shooter,
                         const QString& title, const QJsonArray& shots, const QString& seriesTotal,
                         const QString& matchTotal) {
    const QJsonValue newest = shots.isEmpty() ? QJsonValue() : QJsonValue(shots.size() - 1);
    return {{"lang", "en"},
            {"texts", englishTexts()},
            {"lane", lane},
            {"shooter", shooter},
            {"connection", QJsonObject{{"state", "connected"}, {"text", "Connected"}}},
            {"face", QJsonObject{{"name", "10 m Air Rifle"},
                                 {"svg", server.faceAddress(1)},
                                 {"extentMm", 40.0},
                                 {"viewMm", 24.25},
                                 {"caliberMm", 4.5}}},
            {"series",
             QJsonObject{
                 {"title", title}, {"isMatch", true}, {"total", seriesTotal}, {"shots", shots}}},
            {"newest", newest},
            {"current", shots.isEmpty() ? QJsonValue() : shots.last()},
            {"matchTotal", matchTotal}};
}

QString pageDir() {
    return QStringLiteral(TAVIK_LIVEVIEW_PAGE_DIR);
}

}  // namespace

class TestLivePage : public QObject {
    Q_OBJECT

    TargetRef m_airRifle;
    liveviewtest::FaceSvg m_face;
    std::unique_ptr<HeadlessBrowser> m_browser;
    std::unique_ptr<LivePageServer> m_server;

    HeadlessBrowser& page() { return *m_browser; }

    QString text(const char* id) {
        return page()
            .evaluate(
                QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
            .toString();
    }

    QJsonValue js(const QString& expression) { return page().evaluate(expression); }

    // Opens the page and waits for the message numbered `seq` on its socket.
    bool openAndWait(int seq) {
        return page().open(m_server->pageUrl()) &&
               page().waitFor(
                   QStringLiteral("document.documentElement.dataset.seq === '%1'").arg(seq));
    }

    // The shots of the list and the holes on the face, as "n:score" and "n:cx,cy,r" texts, and
    // which of each is marked newest.
    QJsonObject listAndHoles() {
        return js(QStringLiteral(R"((() => ({
            rows: [...document.querySelectorAll('#shots > li')].map(li =>
                li.dataset.n + ':' + li.querySelector('.n').textContent + ':' +
                li.querySelector('.score').textContent),
            holes: [...document.querySelectorAll('#holes circle')].map(c =>
                c.dataset.n + ':' + c.getAttribute('cx') + ',' + c.getAttribute('cy') + ',' +
                c.getAttribute('r')).sort(),
            newestRows: [...document.querySelectorAll('#shots > li.newest')].map(li => li.dataset.n),
            newestHoles: [...document.querySelectorAll('#holes circle.newest')].map(c => c.dataset.n),
        }))())"))
            .toObject();
    }

    // How far (CSS pixels, rounded to tenths) the hole of shot n is from where the face's
    // picture has its millimetres: the picture holds the whole card of 2 × 40 mm. -1 when the
    // hole or the picture is not laid out.
    double holeOffFace(int n) {
        return js(QStringLiteral(R"((() => {
            const face = document.getElementById('face').getBoundingClientRect();
            const hole = document.querySelector('#holes circle[data-n="%1"]');
            if (!hole || face.width < 100) return -1;
            const at = hole.getBoundingClientRect();
            const x = face.x + (Number(hole.getAttribute('cx')) + 40) / 80 * face.width;
            const y = face.y + (Number(hole.getAttribute('cy')) + 40) / 80 * face.height;
            const off = Math.hypot(at.x + at.width / 2 - x, at.y + at.height / 2 - y);
            return Math.round(off * 10) / 10;
        })())")
                      .arg(n))
            .toDouble();
    }

    // Within half a CSS pixel: the layout's own rounding.
    static bool onFace(double off) { return off >= 0.0 && off <= 0.5; }

    static QStringList strings(const QJsonValue& array) {
        QStringList out;
        for (const QJsonValue& item : array.toArray()) {
            out << item.toString();
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        const TargetCatalogue catalogue = QCoro::waitFor(TargetCatalogue::load());
        m_airRifle = catalogue.findByUuid(kAirRifle);
        m_face = liveviewtest::paintFaceSvg(*m_airRifle);
        QCOMPARE(m_face.extentMm, 40.0);
        m_browser = std::make_unique<HeadlessBrowser>();
        QVERIFY2(m_browser->start(), qPrintable(m_browser->error()));
        QVERIFY(page().setViewport(1280, 800, 1));
        QVERIFY(page().setColorScheme(QStringLiteral("light")));
    }

    void init() {
        m_server = std::make_unique<LivePageServer>(pageDir(), m_face.svg, QStringLiteral("en"));
        QVERIFY(m_server->start());
    }

    void cleanup() {
        // The page leaves the server before the server goes.
        if (m_browser) {
            page().open(QUrl(QStringLiteral("about:blank")));
        }
        m_server.reset();
    }

    void cleanupTestCase() { m_browser.reset(); }

    void snapshotShowsTheSession() {
        const QJsonArray shots{
            shotJson(1, 1.5, -2.25, QStringLiteral("10.1")),
            shotJson(2, std::nullopt, std::nullopt, QStringLiteral("")),
            shotJson(3, -0.5, 0.75, QStringLiteral("10.6"), true, QStringLiteral("↙"))};
        m_server->sendSnapshot(snapshotJson(*m_server, QStringLiteral("Lane 3"),
                                            QStringLiteral("Anna <b>x</b> & <img src=x>"),
                                            QStringLiteral("Match series 2"), shots,
                                            QStringLiteral("20.7"), QStringLiteral("512.3")));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));

        QCOMPARE(js(QStringLiteral("document.documentElement.lang")).toString(), "en");
        QCOMPARE(text("lane"), "Lane 3");
        // A name with markup shows as typed and makes no element.
        QCOMPARE(text("shooter"), "Anna <b>x</b> & <img src=x>");
        QCOMPARE(
            js(QStringLiteral("document.querySelectorAll('body b, #shooter *').length")).toInt(-1),
            0);
        QCOMPARE(text("face-name"), "10 m Air Rifle");
        QCOMPARE(text("connection"), "Connected");
        QCOMPARE(
            js(QStringLiteral("document.getElementById('connection').dataset.state")).toString(),
            "connected");
        QCOMPARE(text("series-title"), "Match series 2");
        QCOMPARE(text("series-total"), "20.7");
        QCOMPARE(text("match-total"), "512.3");
        QCOMPARE(text("current-score"), "10.6");
        QCOMPARE(text("current-number"), "3");
        QCOMPARE(js(QStringLiteral("document.getElementById('reconnecting').hidden")).toBool(),
                 true);

        // Every shot in the list in order; a hole for each shot with a position, at its
        // millimetres with the calibre's radius; the last shot marked newest in both.
        const QJsonObject shown = listAndHoles();
        QCOMPARE(strings(shown["rows"]), QStringList({"1:1:10.1", "2:2:", "3:3:10.6"}));
        QCOMPARE(strings(shown["holes"]), QStringList({"1:1.5,-2.25,2.25", "3:-0.5,0.75,2.25"}));
        QCOMPARE(strings(shown["newestRows"]), QStringList({"3"}));
        QCOMPARE(strings(shown["newestHoles"]), QStringList({"3"}));

        // The face is the served SVG, under an overlay of the same box and the same millimetres.
        QVERIFY2(page().waitFor(QStringLiteral("document.getElementById('face').complete && "
                                               "document.getElementById('face').naturalWidth > 0")),
                 qPrintable(page().error()));
        QVERIFY(js(QStringLiteral("document.getElementById('face').getAttribute('src')"))
                    .toString()
                    .endsWith(m_server->faceAddress(1)));
        // The page opens on the rings as the window does, not on the whole card.
        QCOMPARE(js(QStringLiteral("document.getElementById('holes').getAttribute('viewBox')"))
                     .toString(),
                 "-24.25 -24.25 48.5 48.5");
        QVERIFY(onFace(holeOffFace(3)));
        QVERIFY(onFace(holeOffFace(1)));
    }

    // A hole outside the rings widens the square shown so that it stays on the face, at its
    // place on the card.
    void faceWidensForAWildShot() {
        m_server->sendSnapshot(snapshotJson(*m_server, QStringLiteral("Lane 1"), QString(),
                                            QStringLiteral("Match series 1"),
                                            {shotJson(1, 0.5, 0.5, QStringLiteral("10.7"))},
                                            QStringLiteral("10.7"), QStringLiteral("10.7")));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        QVERIFY(page().waitFor(QStringLiteral("document.getElementById('face').complete")));
        m_server->sendToViewers({{"type", "shot"},
                                 {"shot", shotJson(2, 30.0, -12.0, QStringLiteral("1.2"))},
                                 {"seriesTotal", "11.9"},
                                 {"matchTotal", "11.9"}});
        QVERIFY(page().waitFor(QStringLiteral("document.documentElement.dataset.seq === '2'")));
        // (30 + 2.25) × 1.05: the hole whole, with a margin.
        QCOMPARE(js(QStringLiteral("document.getElementById('holes').getAttribute('viewBox')"))
                     .toString()
                     .split(u' ')
                     .at(2)
                     .toDouble(),
                 2 * 32.25 * 1.05);
        QVERIFY(onFace(holeOffFace(1)));
        QVERIFY(onFace(holeOffFace(2)));
    }

    void shotsAreAddedWithoutRebuildingTheList() {
        m_server->sendSnapshot(snapshotJson(
            *m_server, QStringLiteral("Lane 1"), QStringLiteral("Boris"),
            QStringLiteral("Match series 1"),
            {shotJson(1, 3.0, 4.0, QStringLiteral("9.0")), shotJson(2, -1.0, 1.0, "10.3")},
            QStringLiteral("19.3"), QStringLiteral("19.3")));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        // Rows and holes already shown stay the same elements when shots come.
        js(
            QStringLiteral("window.firstRow = document.querySelector('#shots > li');"
                           "window.firstHole = document.querySelector('#holes circle'); true"));

        m_server->sendToViewers({{"type", "shot"},
                                 {"shot", shotJson(3, 0.25, -0.5, QStringLiteral("10.8"), true)},
                                 {"seriesTotal", "30.1"},
                                 {"matchTotal", "30.1"}});
        QVERIFY2(page().waitFor(QStringLiteral("document.documentElement.dataset.seq === '2'")),
                 qPrintable(page().error()));
        QJsonObject shown = listAndHoles();
        QCOMPARE(strings(shown["rows"]), QStringList({"1:1:9.0", "2:2:10.3", "3:3:10.8"}));
        QCOMPARE(strings(shown["holes"]),
                 QStringList({"1:3,4,2.25", "2:-1,1,2.25", "3:0.25,-0.5,2.25"}));
        QCOMPARE(strings(shown["newestRows"]), QStringList({"3"}));
        QCOMPARE(strings(shown["newestHoles"]), QStringList({"3"}));
        QCOMPARE(text("current-score"), "10.8");
        QCOMPARE(text("current-number"), "3");
        QCOMPARE(text("series-total"), "30.1");
        QCOMPARE(text("match-total"), "30.1");
        QCOMPARE(js(QStringLiteral("window.firstRow === document.querySelector('#shots > li') && "
                                   "window.firstHole === document.querySelector('#holes circle')"))
                     .toBool(),
                 true);

        // A shot without a position: a row, no hole, and no hole is newest any more.
        m_server->sendToViewers({{"type", "shot"},
                                 {"shot", shotJson(4, std::nullopt, std::nullopt, QString())},
                                 {"seriesTotal", "30.1"},
                                 {"matchTotal", "30.1"}});
        QVERIFY(page().waitFor(QStringLiteral("document.documentElement.dataset.seq === '3'")));
        shown = listAndHoles();
        QCOMPARE(shown["rows"].toArray().size(), 4);
        QCOMPARE(shown["holes"].toArray().size(), 3);
        QCOMPARE(strings(shown["newestRows"]), QStringList({"4"}));
        QCOMPARE(strings(shown["newestHoles"]), QStringList());
        QCOMPARE(text("current-number"), "4");
        QCOMPARE(text("current-score"), "");
    }

    void snapshotReplacesEverything() {
        m_server->sendSnapshot(
            snapshotJson(*m_server, QStringLiteral("Lane 2"), QStringLiteral("Chen"),
                         QStringLiteral("Match series 1"),
                         {shotJson(1, 1.0, 1.0, "10.2"), shotJson(2, 2.0, 2.0, "9.8"),
                          shotJson(3, 3.0, 3.0, "9.4")},
                         QStringLiteral("29.4"), QStringLiteral("29.4")));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));

        // A new series in focus, the newest shot not the last one, in Russian.
        QJsonObject next =
            snapshotJson(*m_server, QString(), QStringLiteral("Chen"), QStringLiteral("Пристрелка"),
                         {shotJson(1, -4.0, 0.0, "8.5"), shotJson(2, 0.0, 5.0, "8.9")},
                         QStringLiteral("17.4"), QString());
        next["lang"] = "ru";
        next["newest"] = 0;
        next["current"] = shotJson(1, -4.0, 0.0, "8.5");
        QJsonObject series = next["series"].toObject();
        series["isMatch"] = false;
        next["series"] = series;
        m_server->sendSnapshot(next);
        QVERIFY(page().waitFor(QStringLiteral("document.documentElement.dataset.seq === '2'")));
        QCOMPARE(js(QStringLiteral("document.documentElement.lang")).toString(), "ru");
        QCOMPARE(text("lane"), "");
        QCOMPARE(text("series-title"), "Пристрелка");
        QCOMPARE(text("series-total"), "17.4");
        QCOMPARE(text("match-total"), "");
        QCOMPARE(text("current-number"), "1");
        const QJsonObject shown = listAndHoles();
        QCOMPARE(strings(shown["rows"]), QStringList({"1:1:8.5", "2:2:8.9"}));
        QCOMPARE(strings(shown["holes"]), QStringList({"1:-4,0,2.25", "2:0,5,2.25"}));
        QCOMPARE(strings(shown["newestRows"]), QStringList({"1"}));
        QCOMPARE(strings(shown["newestHoles"]), QStringList({"1"}));

        // No session: no face, no list, the program's words for it.
        QJsonObject none = snapshotJson(*m_server, QStringLiteral("Lane 2"), QString(), QString(),
                                        {}, QString(), QString());
        none["face"] = QJsonValue::Null;
        none["series"] = QJsonValue::Null;
        m_server->sendSnapshot(none);
        QVERIFY(page().waitFor(QStringLiteral("document.documentElement.dataset.seq === '3'")));
        QCOMPARE(js(QStringLiteral("document.querySelectorAll('#shots > li, #holes circle')"
                                   ".length"))
                     .toInt(-1),
                 0);
        QCOMPARE(js(QStringLiteral("document.getElementById('no-session').hidden")).toBool(),
                 false);
        QCOMPARE(text("no-session"), "No target chosen");
        QCOMPARE(js(QStringLiteral("document.getElementById('face').hidden")).toBool(), true);
        QCOMPARE(text("current-score"), "");
        // Nor empty boxes for totals that are not there.
        QCOMPARE(
            js(QStringLiteral("document.getElementById('series-total').getClientRects().length"))
                .toInt(-1),
            0);
    }

    void reconnectsWhenTheProgramComesBack() {
        QJsonObject russian =
            snapshotJson(*m_server, QStringLiteral("Дорожка 3"), QStringLiteral("Анна"),
                         QStringLiteral("Серия 1"), {shotJson(1, 0.0, 0.0, "10.9", true)},
                         QStringLiteral("10.9"), QStringLiteral("10.9"));
        QJsonObject texts = englishTexts();
        texts["reconnecting"] = QStringLiteral("Переподключение…");
        russian["texts"] = texts;
        m_server->sendSnapshot(russian);
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        QVERIFY(page().waitFor(QStringLiteral("document.getElementById('reconnecting').hidden")));

        // The program goes: its socket closes and nothing listens any more.
        m_server->stop();
        QVERIFY2(page().waitFor(QStringLiteral("!document.getElementById('reconnecting').hidden")),
                 qPrintable(page().error()));
        QCOMPARE(text("reconnecting"), "Переподключение…");
        // What was shown stays while the page waits.
        QCOMPARE(text("lane"), "Дорожка 3");

        // It comes back on the same port with another session: the page finds it by itself.
        m_server->sendSnapshot(snapshotJson(*m_server, QStringLiteral("Lane 4"),
                                            QStringLiteral("Dmitri"), QStringLiteral("Series 1"),
                                            {}, QString(), QString()));
        js(QStringLiteral("delete document.documentElement.dataset.seq; true"));
        QVERIFY(m_server->start());
        QVERIFY2(page().waitFor(QStringLiteral("document.documentElement.dataset.seq === '1' && "
                                               "document.getElementById('reconnecting').hidden")),
                 qPrintable(page().error()));
        QCOMPARE(text("lane"), "Lane 4");
        QCOMPARE(text("shooter"), "Dmitri");
        QCOMPARE(js(QStringLiteral("document.querySelectorAll('#shots > li').length")).toInt(-1),
                 0);
        QCOMPARE(text("no-shots"), "No shots yet");
        QCOMPARE(m_server->viewerCount(), 1);
    }

    // A program started again refuses the address it gave before: the page says so instead of
    // showing "Reconnecting…" for ever.
    void saysWhenItsAddressIsNoLongerValid() {
        m_server->sendSnapshot(snapshotJson(*m_server, QStringLiteral("Lane 2"), QString(),
                                            QStringLiteral("Series 1"), {}, QString(), QString()));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        m_server->stop();
        m_server->setToken(QStringLiteral("Newtoken_after_a_restart_0123456"));
        QVERIFY(m_server->start());
        QVERIFY2(page().waitFor(QStringLiteral("document.body.classList.contains('expired')")),
                 qPrintable(page().error()));
        QCOMPARE(text("reconnecting"),
                 "This address is no longer valid: open the address the program shows now.");
        QCOMPARE(js(QStringLiteral("document.getElementById('reconnecting').hidden")).toBool(),
                 false);
    }

    // The waits between tries grow 1 s, 2 s, 4 s … up to 10 s, and start at 1 s again once
    // the program was back. The page's timer is made to fire at once here, and to note the
    // wait it was asked for.
    void retriesWithGrowingWaits() {
        m_server->sendSnapshot(snapshotJson(*m_server, QStringLiteral("Lane 6"), QString(),
                                            QStringLiteral("Series 1"), {}, QString(), QString()));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        js(
            QStringLiteral("window.waits = []; const timer = window.setTimeout.bind(window);"
                           "window.setTimeout = (retry, wait) => {"
                           "  window.waits.push(wait); return timer(retry, 0); }; true"));
        const QString firstWaits = QStringLiteral("window.waits.slice(0, 7).join(' ')");

        m_server->stop();
        QVERIFY2(page().waitFor(QStringLiteral("window.waits.length >= 7")),
                 qPrintable(page().error()));
        QCOMPARE(js(firstWaits).toString(), "1000 2000 4000 8000 10000 10000 10000");

        js(QStringLiteral("delete document.documentElement.dataset.seq; true"));
        QVERIFY(m_server->start());
        QVERIFY2(page().waitFor(QStringLiteral("document.documentElement.dataset.seq === '1'")),
                 qPrintable(page().error()));
        js(QStringLiteral("window.waits = []; true"));
        m_server->stop();
        QVERIFY2(page().waitFor(QStringLiteral("window.waits.length >= 2")),
                 qPrintable(page().error()));
        QCOMPARE(js(firstWaits).toString().left(9), "1000 2000");
    }

    // The program closes a socket that sends nothing for 10 s: the page pings while open.
    void pingsWhileOpen() {
        m_server->sendSnapshot(snapshotJson(*m_server, QStringLiteral("Lane 1"), QString(),
                                            QStringLiteral("Series 1"), {}, QString(), QString()));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->receivedFromViewers().isEmpty(),
                                 HeadlessBrowser::kBudgetMs);
        QCOMPARE(QJsonDocument::fromJson(m_server->receivedFromViewers().first().toUtf8()).object(),
                 QJsonObject({{"type", "ping"}}));
    }

    // A network gone dead closes nothing: the page takes a socket that heard nothing, not even
    // an answer to its pings, for 10 s as gone and opens a new one. The page's clock is moved
    // on here instead of waiting.
    void reopensASocketThatHearsNothing() {
        m_server->sendSnapshot(snapshotJson(*m_server, QStringLiteral("Lane 1"), QString(),
                                            QStringLiteral("Series 1"), {}, QString(), QString()));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        QCOMPARE(m_server->connections(), 1);
        const auto clockAhead = [this](int ms) {
            js(QStringLiteral("if (!window.realNow) { window.realNow = Date.now; window.ahead = 0;"
                              "  Date.now = () => window.realNow() + window.ahead; }"
                              "window.ahead += %1; true")
                   .arg(ms));
        };

        // Answered pings keep it: 5 s more after each of two pings (4 s apart) is 18 s in
        // all, but never 10 s since the last answer.
        for (int pings = 1; pings <= 2; ++pings) {
            QTRY_VERIFY_WITH_TIMEOUT(m_server->receivedFromViewers().size() >= pings,
                                     HeadlessBrowser::kBudgetMs);
            clockAhead(5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_server->receivedFromViewers().size() >= 3,
                                 HeadlessBrowser::kBudgetMs);
        QCOMPARE(m_server->connections(), 1);

        m_server->setAnswersPings(false);
        clockAhead(11000);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connections(), 2, HeadlessBrowser::kBudgetMs);
        QVERIFY(page().waitFor(QStringLiteral("document.getElementById('reconnecting').hidden")));
    }

    // On a TV the list scrolls in its own box: a long sighting series keeps its newest shot
    // in sight, unless the viewer scrolled up to read older ones.
    void bigScreenListFollowsTheNewestShot() {
        QJsonArray shots;
        for (int n = 1; n <= 400; ++n) {
            shots.append(shotJson(n, std::fmod(n * 0.37, 9.0) - 4.5, std::fmod(n * 0.73, 9.0) - 4.5,
                                  QStringLiteral("9.7"), false, QStringLiteral("↗")));
        }
        m_server->sendSnapshot(snapshotJson(*m_server, QStringLiteral("Lane 5"),
                                            QStringLiteral("Eva"), QStringLiteral("Sighting"),
                                            shots, QStringLiteral("3880.0"), QString()));
        QVERIFY(page().setViewport(1920, 1080, 1));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        const auto shoot = [this](int n) {
            m_server->sendToViewers({{"type", "shot"},
                                     {"shot", shotJson(n, 1.0, 1.0, QStringLiteral("10.1"))},
                                     {"seriesTotal", "0"},
                                     {"matchTotal", ""}});
            return page().waitFor(
                QStringLiteral("document.documentElement.dataset.seq === '%1'").arg(n - 399));
        };
        const QString newestInSight = QStringLiteral(R"((() => {
            const list = document.getElementById('shots').getBoundingClientRect();
            const row = document.querySelector('#shots > li.newest').getBoundingClientRect();
            return list.height < 1000 && row.top >= list.top && row.bottom <= list.bottom + 1;
        })())");
        QVERIFY(page().waitFor(QStringLiteral("document.getElementById('face').naturalWidth > 0")));
        QVERIFY(shoot(401));
        QVERIFY2(page().waitFor(newestInSight), qPrintable(page().error()));

        // The viewer scrolls up, back to the end and up a little again: each scroll is known
        // to the page once its scroll event came (the next frame).
        const auto scrollTo = [this](const QString& top) {
            js(QStringLiteral("(() => { const list = document.getElementById('shots');"
                              "list.scrollTop = %1; return true; })()")
                   .arg(top));
            js(
                QStringLiteral("new Promise(done => requestAnimationFrame(() => "
                               "requestAnimationFrame(done)))"));
            return js(QStringLiteral("document.getElementById('shots').scrollTop")).toDouble(-1);
        };
        const QString top = QStringLiteral("document.getElementById('shots').scrollTop");
        QCOMPARE(scrollTo(QStringLiteral("0")), 0.0);
        QVERIFY(shoot(402));
        QCOMPARE(js(top).toDouble(-1), 0.0);
        scrollTo(QStringLiteral("list.scrollHeight"));
        const double upALittle = scrollTo(QStringLiteral("list.scrollTop - 100"));
        QVERIFY(shoot(403));
        QCOMPARE(js(top).toDouble(-1), upALittle);
        scrollTo(QStringLiteral("list.scrollHeight"));
        QVERIFY(shoot(404));
        QVERIFY2(page().waitFor(newestInSight), qPrintable(page().error()));
    }

    // A phone held upright: the face on top across the width, the score under it, the list
    // under that. A TV: the face left, the score and totals right, nothing beyond the screen.
    void layouts_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("scheme");
        for (const char* scheme : {"light", "dark"}) {
            QTest::addRow("phone-%s", scheme) << 360 << 740 << 2.0 << QString::fromLatin1(scheme);
            QTest::addRow("tv-%s", scheme) << 1920 << 1080 << 1.0 << QString::fromLatin1(scheme);
        }
    }
    void layouts() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, scale);
        QFETCH(QString, scheme);
        m_server->sendSnapshot(cannedMatch());
        QVERIFY(page().setViewport(width, height, scale));
        QVERIFY(page().setColorScheme(scheme));
        QVERIFY2(openAndWait(1), qPrintable(page().error()));
        QVERIFY2(page().waitFor(QStringLiteral("document.getElementById('face').complete && "
                                               "document.getElementById('face').naturalWidth > 0")),
                 qPrintable(page().error()));

        const QJsonObject boxes = js(QStringLiteral(R"((() => {
            const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
            // The face's frame: the picture in it is bigger, the rings filling the frame.
            const frame = document.querySelector('.face-frame').getBoundingClientRect().toJSON();
            return {face: frame, score: box('current-score'), match: box('match-total'),
                    list: box('shots'), pageWidth: document.documentElement.scrollWidth,
                    dark: matchMedia('(prefers-color-scheme: dark)').matches,
                    background: getComputedStyle(document.body).backgroundColor,
                    scoreSize: parseFloat(getComputedStyle(
                        document.getElementById('current-score')).fontSize)};
        })())"))
                                      .toObject();
        const QJsonObject face = boxes["face"].toObject();
        const QJsonObject score = boxes["score"].toObject();
        const QJsonObject match = boxes["match"].toObject();
        const QJsonObject list = boxes["list"].toObject();
        QCOMPARE(boxes["dark"].toBool(), scheme == QStringLiteral("dark"));
        QCOMPARE(boxes["pageWidth"].toInt(), width);
        QVERIFY(face["width"].toDouble() > 0);
        QCOMPARE(face["width"].toDouble(), face["height"].toDouble());
        if (width < height) {
            QVERIFY2(face["width"].toDouble() >= width * 0.85, "the face spans the phone");
            QVERIFY(score["top"].toDouble() >= face["bottom"].toDouble());
            QVERIFY(list["top"].toDouble() >= score["bottom"].toDouble());
            QVERIFY(boxes["scoreSize"].toDouble() >= 64);
        } else {
            QVERIFY2(face["height"].toDouble() >= height * 0.7, "the face fills the TV's height");
            QVERIFY(score["left"].toDouble() >= face["right"].toDouble());
            QVERIFY(match["bottom"].toDouble() <= height);
            QVERIFY(boxes["scoreSize"].toDouble() >= 160);
        }

        const QString folder = qEnvironmentVariable("TAVIK_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            const QString file = QStringLiteral("%1/live-%2.png")
                                     .arg(folder, QString::fromLatin1(QTest::currentDataTag()));
            QVERIFY2(page().screenshot(file), qPrintable(page().error()));
        }
    }

private:
    // A match series of seven shots on the air rifle face, scored by the program's own
    // calculator, with a sighting series before it.
    QJsonObject cannedMatch() {
        const SimpleScoreCalculator calculator(m_airRifle);
        const QList<QPointF> holes{{1.2, -0.8},  {-2.6, 1.1}, {0.4, 0.3}, {3.1, 2.4},
                                   {-0.9, -1.7}, {1.8, 3.6},  {-0.2, 0.6}};
        const QStringList arrows{"→", "↘", "↓", "↙", "←", "↖", "↑", "↗"};
        QJsonArray shots;
        double total = 0;
        int n = 0;
        for (const QPointF& hole : holes) {
            // The calculator takes y upwards, the page y downwards.
            const ScoreResult result = calculator.score(4.5, hole.x(), -hole.y());
            total += result.score;
            const double angle = qAtan2(hole.y(), hole.x());
            const int octant = int(std::lround(angle / (M_PI / 4) + 8)) % 8;
            const QString dir = result.innerTen ? QString() : arrows[octant];
            shots.append(shotJson(++n, hole.x(), hole.y(), QString::number(result.score, 'f', 1),
                                  result.innerTen, dir));
        }
        return snapshotJson(*m_server, QStringLiteral("Lane 3"), QStringLiteral("Anna Petrova"),
                            QStringLiteral("Match series 2"), shots, QString::number(total, 'f', 1),
                            QString::number(total + 523.4, 'f', 1));
    }
};

QTEST_MAIN(TestLivePage)
#include "test_live_page.moc"
