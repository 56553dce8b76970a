/*
 * Drives a SessionController from both of its sides, device events and direct calls, and checks
 * what it publishes, stores and refuses. A Rig builds a controller over FakeDevices and its own
 * preferences file and records the published states; the catalogue is loaded once and shared.
 * Device events act at once, so a test reads the session right after sending one, while work that
 * ends in a preference write is awaited through outcome() or settleWrites(). Some tests put a
 * SessionHolder on top of the controller, queue events with add() and run them with settle().
 * Warnings a test provokes are announced before the step that logs them.
 */
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QtTest>
#include <memory>
#include <vector>

#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "devices/device_event_source.h"
#include "session/session_controller.h"
#include "session/session_holder.h"
#include "session/session_model.h"
#include "settings/preference_keys.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"
#include "targets/catalogue.h"

using namespace tavik;

namespace {

// Expected to be the first catalogue entry: the first-start test looks for this uuid in the file
// when nothing was stored before.
const QString kAirRifle = QStringLiteral("aff90c63-1a1f-4b36-9275-a0de26e02b7f");
const QString kAirPistol = QStringLiteral("c8593ce7-165a-4328-819f-68c7256f5414");
// Test entries added after the shipped faces: the air pistol face with a complex calculator
// and a 5.6 mm calibre, and the air pistol face without scoring rings.
const QString kComplex = QStringLiteral("00000000-0000-4000-8000-00000000c0de");
const QString kNoRings = QStringLiteral("00000000-0000-4000-8000-000000000000");

// Stands in for the hardware. The tests check the session straight after fire() or send(), with no
// turn of the event loop between, so they rely on emit() calling the listeners before it returns.
class FakeDevices : public DeviceEventSource {
public:
    EventStream<AnyShotEvent>& shotEvents() override { return m_shots; }
    EventStream<SessionControlEvent>& controlEvents() override { return m_controls; }

    // A bare hit, which the controller has to score, number and give a direction itself. The time
    // defaults to 0, so hits fired without one can differ in number alone.
    void fire(double x, double y, std::int64_t time = 0) { m_shots.emit(ShotEvent{x, y, time}); }
    // A hit that brings its score, number and direction along; it travels on the same stream as
    // the bare ones.
    void fire(const ScoredShotEvent& shot) { m_shots.emit(shot); }
    void send(const SessionControlEvent& event) { m_controls.emit(event); }

private:
    EventStream<AnyShotEvent> m_shots;
    EventStream<SessionControlEvent> m_controls;
};

// Runs the task to its end; the failure text, or an empty text when it succeeded.
QString outcome(QCoro::Task<void> task) {
    // The task is a parameter by value, so it lives in the coroutine's own frame while that is
    // suspended. Turning the exception into text lets a test compare success and failure in one
    // QCOMPARE.
    auto probe = [](QCoro::Task<void> awaited) -> QCoro::Task<QString> {
        try {
            co_await awaited;
        } catch (const std::exception& failure) {
            co_return QString::fromUtf8(failure.what());
        }
        co_return QString();
    };
    // waitFor runs an event loop until the task is done, so queued work gets its turn while a test
    // waits here.
    return QCoro::waitFor(probe(std::move(task)));
}

// Appends two altered copies of the air pistol entry behind the loaded ones. Copies are needed
// because the entries are shared by pointer, and changing the loaded one would change the face the
// other tests score on. Without an air pistol entry nothing is appended.
QCoro::Task<std::vector<TargetRef>> loadShippedWithTestEntries() {
    std::vector<TargetRef> targets = co_await loadCatalogue(shippedCataloguePath());
    for (const auto& target : targets) {
        if (target->uuid == kAirPistol) {
            auto complex = std::make_shared<TargetDefinition>(*target);
            complex->uuid = kComplex;
            complex->name = QStringLiteral("complex");
            complex->scoreCalculatorType = ScoreCalculatorType::complex;
            complex->defaultCaliber = UnitValue{UnitValueUnits::caliberMm, 5.6};
            auto noRings = std::make_shared<TargetDefinition>(*target);
            noRings->uuid = kNoRings;
            noRings->name = QStringLiteral("no rings");
            noRings->scoreRings.reset();
            targets.push_back(complex);
            targets.push_back(noRings);
            // The loop has to stop here: push_back may move the vector's storage, which would
            // leave the loop's iterators and the target reference dangling.
            break;
        }
    }
    co_return targets;
}

// One controller over a fake device, an isolated preferences file and the catalogue; records
// every state the controller publishes.
struct Rig {
    // The stored text is written before the store opens the path, so the store starts with it.
    // Empty text means that no file is written, as on a first start. The listener captures this,
    // so a Rig must stay where it was built.
    explicit Rig(const TargetCatalogue& catalogue, const QByteArray& storedIni = {}) {
        if (!storedIni.isEmpty()) {
            files.writeFile(storedIni);
        }
        store = std::make_unique<PreferencesStore>(files.path());
        controller = std::make_unique<SessionController>(devices, *store, catalogue, diagnostics);
        recording = controller->states().listen(
            [this](const SessionState& state) { published.push_back(state); });
    }

    // Needs a running session, as the optional state is dereferenced unchecked; a test that
    // expects no session asks controller->state() instead.
    [[nodiscard]] const Session& session() const { return controller->state()->session; }
    // Needs at least one shot in the session, since back() of an empty list has nothing to return.
    [[nodiscard]] const Shot& lastShot() const { return session().shots.back(); }

    // Waits until every preference write started so far has finished, and with it whatever
    // the controller does after its write.
    void settleWrites() const {
        // Works because the store finishes its writes in the order they were started. A failing
        // QCOMPARE in here leaves this helper and not the calling test, which then runs on
        // although it is marked as failed.
        QCOMPARE(outcome(store->setString(QStringLiteral("testBarrier"), QStringLiteral("1"))),
                 QString());
    }

    // The order of the members matters, because they are destroyed in reverse. The subscription
    // ends before the vector it fills, the controller goes before the devices, diagnostics and
    // store it was given, and the file goes last.
    PreferencesFixture files;
    std::unique_ptr<PreferencesStore> store;
    AppDiagnostics diagnostics;
    FakeDevices devices;
    std::unique_ptr<SessionController> controller;
    std::vector<SessionState> published;
    Subscription recording;
};

}  // namespace

class TestSessionController : public QObject {
    Q_OBJECT

private:
    // Filled in initTestCase and then just read, so the tests share its entries but no session.
    TargetCatalogue m_catalogue;

    [[nodiscard]] TargetRef target(const QString& uuid) const {
        // Gives the catalogue's own pointer. Comparing a session's target with it therefore asks
        // for the same entry, and an equal copy would not do.
        return m_catalogue.findByUuid(uuid);
    }

private Q_SLOTS:
    void initTestCase() {
        // The lambda captures this, and a coroutine does not keep its lambda's captures alive.
        // Holding it in a named variable until waitFor returns keeps them valid over the
        // suspension.
        auto load = [this]() -> QCoro::Task<QString> {
            try {
                m_catalogue = TargetCatalogue(co_await loadShippedWithTestEntries());
            } catch (const Failure& failure) {
                co_return failure.text();
            }
            co_return QString();
        };
        QCOMPARE(QCoro::waitFor(load()), QString());
        // Seven shipped entries and the two test faces. A catalogue without the air pistol uuid
        // shows up here, as neither face would be added; Qt Test then runs none of the tests.
        QCOMPARE(m_catalogue.targets().size(), std::size_t(9));
    }

    void firstStartSelectsTheFirstEntryAndStoresIt() {
        Rig rig(m_catalogue);
        QVERIFY(!rig.controller->state());
        QCOMPARE(outcome(rig.controller->loadLastTarget()), QString());

        QCOMPARE(rig.published.size(), std::size_t(1));
        QCOMPARE(rig.controller->target(), m_catalogue.targets().front());
        // The published state is a plain new session on the first entry: no shots, no shooter and
        // not in a match.
        QVERIFY(rig.published.front() ==
                (SessionState{newSession(rig.controller->target()), false}));
        // Written through to the file, not only cached.
        QCOMPARE(stored(PreferencesStore(rig.files.path()), PreferenceKeys::lastUsedTargetUUID),
                 kAirRifle);
    }

    void storedTargetIsRestored() {
        Rig rig(m_catalogue, "[General]\nlastUsedTargetUUID=" + kAirPistol.toUtf8() + "\n");
        QCOMPARE(outcome(rig.controller->loadLastTarget()), QString());
        QCOMPARE(rig.session().target, target(kAirPistol));
    }

    // A stored uuid that the catalogue does not know is reported as a failure. It is not replaced
    // by the first entry, which is chosen when nothing is stored.
    void unknownStoredTargetLeavesNoSession() {
        Rig rig(m_catalogue, "[General]\nlastUsedTargetUUID=no-such-target\n");
        QCOMPARE(outcome(rig.controller->loadLastTarget()),
                 QStringLiteral("No target with uuid no-such-target"));
        QVERIFY(!rig.controller->state());
        QVERIFY(rig.published.empty());

        // Shots keep being dropped, and a target picked by the user still starts a session.
        rig.devices.fire(0, 0);
        QVERIFY(!rig.controller->state());
        QCOMPARE(outcome(rig.controller->selectTargetKeepingShooter(target(kAirPistol))),
                 QString());
        QCOMPARE(rig.session().target, target(kAirPistol));
    }

    void emptyCatalogueFailsTheLoad() {
        // Declared before the rig, so that it outlives the controller built on it.
        const TargetCatalogue empty;
        Rig rig(empty);
        QVERIFY(!outcome(rig.controller->loadLastTarget()).isEmpty());
        QVERIFY(!rig.controller->state());
    }

    // Follows bare hits through scoring, flipping of y, numbering and publishing. The last hit
    // lies 10 from the centre, the root of 36 + 64, and scores 9.7, just as a hit at (10, 0) does
    // in refusedTargetKeepsTheOldOne.
    void bareShotsAreScoredOnTheSelectedFace() {
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());

        struct Expected {
            double x, y;
            double score;
            bool innerTen;
        };
        // Device y grows upwards; the session's grows downwards.
        const std::vector<Expected> hits{
            {0.0, 0.0, 10.9, true},
            {4.0, 0.0, 10.5, true},
            {0.0, -8.0, 10.0, false},
            {-6.0, 8.0, 9.7, false},
        };
        for (std::size_t i = 0; i < hits.size(); ++i) {
            // The times 100 to 103 differ from the numbers 1 to 4, so a mix-up of the two fields
            // would be seen.
            rig.devices.fire(hits[i].x, hits[i].y, std::int64_t(100 + i));
            const Shot& shot = rig.lastShot();
            QCOMPARE(shot.score, hits[i].score);
            QCOMPARE(shot.innerTen, hits[i].innerTen);
            QCOMPARE(shot.x, hits[i].x);
            QCOMPARE(shot.y, -hits[i].y);
            QCOMPARE(shot.time, std::int64_t(100 + i));
            QCOMPARE(shot.number, std::int64_t(i + 1));
            // The event has no calibre; 4.5 is what the controller adds for this face.
            QCOMPARE(shot.caliber, 4.5);
        }
        QCOMPARE(rig.session().shots[0].direction, ShotDirection::center);
        QCOMPARE(rig.session().shots[1].direction, ShotDirection::right);
        // Fired at y -8 and stored as 8: with y growing downwards, a positive value lies below the
        // centre and gives down.
        QCOMPARE(rig.session().shots[2].direction, ShotDirection::down);
        // One publication per shot, after the selection's.
        QCOMPARE(rig.published.size(), std::size_t(1 + hits.size()));
        QVERIFY(rig.published.back().session.currentShot == rig.lastShot());
    }

    void scoredLaneShotsAreTakenAsDelivered() {
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        // The values contradict what the controller would work out. A bare hit at (4, 0) already
        // scores 10.5, so 7.3 is far too low for this place; 42 is no first number, and upLeft
        // does not fit a point straight above. Any recalculation would show.
        rig.devices.fire(ScoredShotEvent{0.0, 2.0, 7, 7.3, 42, true, ShotDirection::upLeft});

        const Shot& shot = rig.lastShot();
        QCOMPARE(shot.score, 7.3);
        QCOMPARE(shot.number, std::int64_t(42));
        QCOMPARE(shot.innerTen, true);
        QCOMPARE(shot.direction, ShotDirection::upLeft);
        // Delivered or not, the hit still gets its y flipped and the calibre added.
        QCOMPARE(shot.y, -2.0);
        QCOMPARE(shot.caliber, 4.5);
    }

    // Shots and match starts carry the program's own clock as they are taken in; the device's
    // stamp stays as delivered.
    void shotsAndMatchStartsKeepTheProgramsClock() {
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        // The real clock is still in use here, so the arrival can just be held between two
        // readings taken around the shot.
        const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
        rig.devices.fire(0.0, 0.0, 5);
        const std::int64_t after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(rig.lastShot().arrivedAt >= before && rig.lastShot().arrivedAt <= after);
        QCOMPARE(rig.lastShot().time, std::int64_t(5));

        std::int64_t now = 1765870000000;
        // The lambda holds now by reference, so adding to the variable moves the controller's
        // clock. Each step below adds a different amount, which keeps the stamps apart.
        rig.controller->setClock([&now] { return now; });
        now += 30000;
        rig.devices.fire(ScoredShotEvent{0.0, 2.0, 7, 7.3, 2, false, ShotDirection::up});
        QCOMPARE(rig.lastShot().arrivedAt, now);
        QCOMPARE(rig.lastShot().time, std::int64_t(7));
        now += 60000;
        rig.controller->startMatch();
        // The start is stamped both on the series that opens and on matchSeries, from one reading
        // of the clock.
        QCOMPARE(rig.session().series.back().startedAt, now);
        QCOMPARE(rig.session().matchSeries->startedAt, now);
        // A copy, because now moves on. The next shot must bring its own arrival time and leave
        // the start of the match alone.
        const std::int64_t started = now;
        now += 45000;
        rig.devices.fire(1.0, 1.0, 9);
        QCOMPARE(rig.lastShot().arrivedAt, now);
        QCOMPARE(rig.session().matchSeries->startedAt, started);
    }

    void shotBeforeAnySessionIsDropped() {
        Rig rig(m_catalogue);
        rig.devices.fire(1.0, 1.0);
        QVERIFY(!rig.controller->state());
        QVERIFY(rig.published.empty());

        QCOMPARE(outcome(rig.controller->loadLastTarget()), QString());
        rig.devices.fire(0.0, 0.0);
        QCOMPARE(rig.session().shots.size(), std::size_t(1));
        // The dropped shot is not remembered: the first shot after the session exists gets number
        // 1, not 2.
        QCOMPARE(rig.lastShot().number, std::int64_t(1));
    }

    void aShotThatCannotBeScoredIsLostAlone() {
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->selectTarget(target(kNoRings))), QString());
        // Copies of the state and of the publication count, taken before the failing shot; the
        // controller's own state could not serve as the reference.
        const SessionState before = *rig.controller->state();
        const std::size_t publications = rig.published.size();

        rig.devices.fire(1.0, 1.0);  // on the card, but the face has no rings to score it
        QVERIFY(*rig.controller->state() == before);
        QCOMPARE(rig.published.size(), publications);

        rig.devices.fire(500.0, 500.0);  // off the card: a miss, no rings needed
        rig.devices.fire(ScoredShotEvent{1.0, 1.0, 0, 9.1, 2, false, ShotDirection::up});
        // The failing shot left no entry and did not stop the stream: the miss and the delivered
        // shot both arrive, in that order.
        QCOMPARE(rig.session().shots.size(), std::size_t(2));
        QCOMPARE(rig.session().shots[0].score, 0.0);
        QCOMPARE(rig.session().shots[1].score, 9.1);
    }

    // The start is published in two steps. The first keeps the sighting session as it is and turns
    // isMatch on; the second opens match series 1 and takes the focus away. The holder must pass
    // on both and not merge them into one.
    void startMatchPublishesTwoStatesInOrder() {
        Rig rig(m_catalogue);
        rig.controller->startMatch();  // nothing without a session
        QVERIFY(rig.published.empty());

        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        rig.devices.fire(0.0, 0.0);
        const Session sighting = rig.session();
        // Drops the records of the selection and the sighting shot, so that indexes 0 and 1 below
        // are the two match states.
        rig.published.clear();

        SessionHolder holder(*rig.controller);
        std::vector<SessionHolderState> seen;
        const Subscription watching =
            holder.listen([&seen](const SessionHolderState& state) { seen.push_back(state); });
        holder.add(WatchSession{});
        holder.add(StartMatch{});
        settle(holder);

        QCOMPARE(rig.published.size(), std::size_t(2));
        QVERIFY(rig.published[0] == (SessionState{sighting, true}));
        const SessionState& started = rig.published[1];
        QVERIFY(started.isMatch);
        QVERIFY(started.session.matchSeries.has_value());
        QCOMPARE(started.session.series.size(), std::size_t(2));
        QVERIFY(!started.session.currentShot);
        // The sighting session was running before the holder began to watch, and it brings no
        // change of its own here.
        QCOMPARE(seen.size(), std::size_t(2));
        QVERIFY(seen[0].session == rig.published[0]);
        QVERIFY(seen[1].session == rig.published[1]);

        // The first match shot is number 1 and goes to match series 1.
        rig.devices.fire(0.0, 0.0);
        QCOMPARE(rig.lastShot().number, std::int64_t(1));
        QCOMPARE(rig.session().series.back().shots.size(), std::size_t(1));
    }

    // A new session started by the lane drops the shots but keeps target, shooter number and name;
    // a disconnect clears the shooter, as a later test shows.
    void shooterSurvivesANewSessionFromTheLane() {
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        rig.devices.fire(0.0, 0.0);

        rig.devices.send(SessionControlEvent::setShooterData(12, QStringLiteral("Doe Jane")));
        QCOMPARE(rig.session().shooterNumber, std::optional<std::int64_t>(12));
        rig.devices.send(SessionControlEvent::newSession());
        rig.settleWrites();

        QCOMPARE(rig.session().target, target(kAirPistol));
        QVERIFY(rig.session().shots.empty());
        QCOMPARE(rig.session().shooterNumber, std::optional<std::int64_t>(12));
        QCOMPARE(rig.session().shooterName, std::optional<QString>("Doe Jane"));
    }

    // The relay start publishes the new session with the shooter already in it (a screen never
    // sees the new session without its shooter), then waits for its preference write; a shot
    // that comes during that wait lands in the new session.
    void shotDuringTheTargetWriteLandsInTheNewSession() {
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        rig.devices.send(SessionControlEvent::setShooterData(12, QStringLiteral("Doe Jane")));
        rig.devices.fire(0.0, 0.0);
        rig.published.clear();

        rig.devices.send(SessionControlEvent::newSession());
        // Sent with no turn of the event loop in between, so the relay start is still waiting for
        // its write when the hit arrives.
        rig.devices.fire(4.0, 0.0);
        rig.settleWrites();

        // The new session and the shot in it, and nothing more: the end of the write must not
        // publish again or bring the old session back.
        QCOMPARE(rig.published.size(), std::size_t(2));
        QVERIFY(rig.published[0].session.shots.empty());
        QCOMPARE(rig.published[1].session.shots.size(), std::size_t(1));
        for (const SessionState& published : rig.published) {
            QCOMPARE(published.session.shooterNumber, std::optional<std::int64_t>(12));
            QCOMPARE(published.session.shooterName, std::optional<QString>("Doe Jane"));
        }
        // 10.5 belongs to the hit at (4, 0). The hit before the relay start was at the centre and
        // would read 10.9.
        QCOMPARE(rig.lastShot().score, 10.5);
        QCOMPARE(rig.lastShot().number, std::int64_t(1));
        QVERIFY(rig.session().currentShot == rig.lastShot());
    }

    void bibRightAfterARelayStartIsKept() {
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        rig.devices.send(SessionControlEvent::setShooterData(12, QStringLiteral("Old Shooter")));

        // Both lines of one read: the new relay's bib comes while the relay start waits.
        rig.devices.send(SessionControlEvent::newSession());
        rig.devices.send(SessionControlEvent::setShooterData(13, QStringLiteral("New Shooter")));
        rig.settleWrites();

        // Had the controller put the old shooter back after its write, 12 would stand here instead
        // of 13.
        QCOMPARE(rig.session().shooterNumber, std::optional<std::int64_t>(13));
        QCOMPARE(rig.session().shooterName, std::optional<QString>("New Shooter"));
    }

    // With no session to hold the shooter, the call first restores the last target. If that fails,
    // the caller gets the load's own failure text and there is still no session.
    void setShooterDataWithoutSessionLoadsTheLastTarget() {
        Rig rig(m_catalogue, "[General]\nlastUsedTargetUUID=" + kAirPistol.toUtf8() + "\n");
        QCOMPARE(outcome(rig.controller->setShooterData(7, QStringLiteral("Roe Rick"))), QString());
        QCOMPARE(rig.session().target, target(kAirPistol));
        QCOMPARE(rig.session().shooterNumber, std::optional<std::int64_t>(7));

        Rig broken(m_catalogue, "[General]\nlastUsedTargetUUID=gone\n");
        QCOMPARE(outcome(broken.controller->setShooterData(7, QStringLiteral("Roe Rick"))),
                 QStringLiteral("No target with uuid gone"));
        QVERIFY(!broken.controller->state());
    }

    void disconnectRestartsWithoutTheShooter() {
        Rig rig(m_catalogue);
        // With nothing running, a disconnect succeeds and does not create a session.
        QCOMPARE(outcome(rig.controller->endSessionForDisconnect()), QString());
        QVERIFY(!rig.controller->state());

        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        rig.devices.send(SessionControlEvent::setShooterData(12, QStringLiteral("Doe Jane")));
        rig.devices.fire(0.0, 0.0);
        rig.controller->startMatch();

        // The restart keeps the target but ends the match and removes shots and shooter, so the
        // next person does not begin under the old name.
        QCOMPARE(outcome(rig.controller->endSessionForDisconnect()), QString());
        QCOMPARE(rig.session().target, target(kAirPistol));
        QVERIFY(rig.session().shots.empty());
        QVERIFY(!rig.session().shooterNumber);
        QVERIFY(!rig.session().shooterName);
        QVERIFY(!rig.controller->state()->isMatch);
    }

    void laneTargetUuidIgnoresLetterCase() {
        Rig rig(m_catalogue);
        // Nothing is stored, so this starts on the air rifle, and the change to the air pistol
        // below can be seen.
        QCOMPARE(outcome(rig.controller->loadLastTarget()), QString());
        rig.devices.send(SessionControlEvent::setShooterData(12, QStringLiteral("Doe Jane")));

        rig.devices.send(SessionControlEvent::setTarget(kAirPistol.toUpper()));
        rig.settleWrites();
        // The catalogue's own entry, remembered in its own spelling.
        QCOMPARE(rig.session().target, target(kAirPistol));
        QCOMPARE(rig.session().shooterNumber, std::optional<std::int64_t>(12));
        QCOMPARE(stored(*rig.store, PreferenceKeys::lastUsedTargetUUID), kAirPistol);
    }

    void aFailingControlEventDoesNotStopTheNext() {
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->loadLastTarget()), QString());
        const SessionState before = *rig.controller->state();

        // Has to come before the event. Qt Test also fails the test if the announced warning never
        // appears, so this line checks that the failure is logged.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("SessionControlEventType.setTarget.*no-such"));
        rig.devices.send(SessionControlEvent::setTarget(QStringLiteral("no-such")));
        QVERIFY(*rig.controller->state() == before);

        rig.devices.send(SessionControlEvent::match());
        QVERIFY(rig.controller->state()->isMatch);
    }

    // A refused target changes nothing: the next shot is still scored on the old face with its
    // calibre, and the diagnostics record of the running exercise is kept.
    void refusedTargetKeepsTheOldOne() {
        // The refusal is tried on three ways: both select calls return it as a failure, while the
        // control event has no caller to tell and just logs it.
        Rig rig(m_catalogue);
        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        rig.devices.fire(10.0, 0.0);
        QCOMPARE(rig.lastShot().score, 9.7);
        rig.diagnostics.appendBytes("captured");
        const SessionState before = *rig.controller->state();
        const std::size_t publications = rig.published.size();

        QCOMPARE(outcome(rig.controller->selectTarget(target(kComplex))),
                 QStringLiteral("Only simpleScoreCalculator is allowed"));
        QCOMPARE(outcome(rig.controller->selectTargetKeepingShooter(target(kComplex))),
                 QStringLiteral("Only simpleScoreCalculator is allowed"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Only simpleScoreCalculator"));
        rig.devices.send(SessionControlEvent::setTarget(kComplex));

        QCOMPARE(rig.controller->target(), target(kAirPistol));
        QVERIFY(*rig.controller->state() == before);
        QCOMPARE(rig.published.size(), publications);
        // An accepted selection empties this record, so the bytes still being here show that the
        // refusal came before the reset.
        QCOMPARE(rig.diagnostics.capturedBytes(), QByteArray("captured"));
        QCOMPARE(stored(*rig.store, PreferenceKeys::lastUsedTargetUUID), kAirPistol);

        // 5.6 mm on this face would score 9.8.
        rig.devices.fire(10.0, 0.0);
        QCOMPARE(rig.session().shots.size(), std::size_t(2));
        QCOMPARE(rig.lastShot().caliber, 4.5);
        QCOMPARE(rig.lastShot().score, 9.7);
    }

    void everySelectionStartsANewDiagnosticsRecord() {
        Rig rig(m_catalogue);
        rig.diagnostics.appendBytes("first exercise");
        const QDateTime built = rig.diagnostics.startTime();
        // startTime() counts in milliseconds; without the pause the new start could equal the old
        // one and the strict comparison below would fail.
        QTest::qWait(5);

        QCOMPARE(outcome(rig.controller->loadLastTarget()), QString());
        QVERIFY(rig.diagnostics.capturedBytes().isEmpty());
        QVERIFY(rig.diagnostics.startTime() > built);

        rig.diagnostics.appendBytes("second exercise");
        rig.devices.send(SessionControlEvent::newSession());
        rig.settleWrites();
        QVERIFY(rig.diagnostics.capturedBytes().isEmpty());
    }

    void targetIsShownEvenWhenItCannotBeRemembered() {
        Rig rig(m_catalogue);
        // Done after the rig has opened its store, so the selection's write is what fails. The
        // failure ends in two warnings, while the task succeeds and the session is published once.
        rig.files.makeUnwritable();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be written"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not remembered"));
        QCOMPARE(outcome(rig.controller->selectTarget(target(kAirPistol))), QString());
        QCOMPARE(rig.session().target, target(kAirPistol));
        QCOMPARE(rig.published.size(), std::size_t(1));
    }

    void holderStartEventsRestoreTheSession() {
        Rig rig(m_catalogue, "[General]\nlastUsedTargetUUID=" + kAirPistol.toUtf8() + "\n");
        SessionHolder holder(*rig.controller);
        QVERIFY(!holder.state().hasSession());

        // Watching is queued ahead of loading, so that the holder is already listening when the
        // restored session is published.
        holder.add(WatchSession{});
        holder.add(LoadLastTarget{});
        settle(holder);
        QVERIFY(holder.state().hasSession());
        QVERIFY(holder.state().session == rig.controller->state());
        QCOMPARE(holder.state().session->session.target, target(kAirPistol));

        // It follows what comes next, and a selection from the exercise sheet keeps the shooter.
        rig.devices.send(SessionControlEvent::setShooterData(3, QStringLiteral("Poe Pat")));
        holder.add(SelectTarget{target(kAirRifle)});
        settle(holder);
        rig.settleWrites();
        QCOMPARE(holder.state().session->session.target, target(kAirRifle));
        QCOMPARE(holder.state().session->session.shooterNumber, std::optional<std::int64_t>(3));

        // A refused target is dropped by the holder, which keeps its session and goes on.
        const SessionHolderState kept = holder.state();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Only simpleScoreCalculator"));
        // The refused selection and the match start are queued together. The match that follows
        // shows that the failure did not hold up the event behind it.
        holder.add(SelectTarget{target(kComplex)});
        holder.add(StartMatch{});
        settle(holder);
        QVERIFY(holder.state().session->isMatch);
        QCOMPARE(holder.state().session->session.target, kept.session->session.target);
    }

    // None of the focus events may fail, publish or change the holder while no session exists;
    // even beginning to watch counts as no change.
    void focusKeysWithoutSessionDoNothing() {
        Rig rig(m_catalogue);
        SessionHolder holder(*rig.controller);
        int changes = 0;
        const Subscription counting = holder.listen([&changes](const auto&) { ++changes; });
        holder.add(WatchSession{});
        holder.add(SelectPreviousShot{});
        holder.add(SelectNextShot{});
        holder.add(SelectSeriesStart{});
        holder.add(SelectSeriesEnd{});
        holder.add(SelectFirstShot{});
        holder.add(SelectLastShot{});
        settle(holder);
        QCOMPARE(changes, 0);
        QVERIFY(!holder.state().hasSession());
        QVERIFY(!rig.controller->state());
        QVERIFY(rig.published.empty());
    }

    void focusKeysMoveOverTheShots() {
        Rig rig(m_catalogue);
        SessionHolder holder(*rig.controller);
        holder.add(WatchSession{});
        holder.add(LoadLastTarget{});
        settle(holder);
        rig.devices.fire(0.0, 0.0, 1);
        rig.devices.fire(1.0, 0.0, 2);
        rig.devices.fire(2.0, 0.0, 3);
        // Kept from before the moves as the reference for them. No match is started, so all three
        // shots lie in the sighting series.
        const ShotList shots = rig.session().shots;
        const auto focus = [&holder] { return holder.state().session->session.currentShot; };
        QVERIFY(focus() == shots[2]);

        const std::size_t publications = rig.published.size();
        holder.add(SelectNextShot{});  // already on the last shot: nothing is published
        holder.add(SelectLastShot{});
        settle(holder);
        QCOMPARE(rig.published.size(), publications);

        holder.add(SelectPreviousShot{});
        settle(holder);
        QVERIFY(focus() == shots[1]);
        holder.add(SelectFirstShot{});
        settle(holder);
        QVERIFY(focus() == shots[0]);
        // From the first shot to the end of its series, which is the third shot.
        holder.add(SelectSeriesEnd{});
        settle(holder);
        QVERIFY(focus() == shots[2]);
        holder.add(SelectShot{shots[1]});
        settle(holder);
        QVERIFY(focus() == shots[1]);
        // One publication for each of the four moves: previous, first, series end and the direct
        // choice. The two events that left the focus in place added none.
        QCOMPARE(rig.published.size(), publications + 4);
    }
};

// Provides main() and the application object whose event loop waitFor needs. The class with
// Q_OBJECT stands in a source file, so moc's output must be included after it.
QTEST_MAIN(TestSessionController)
#include "test_session_controller.moc"
