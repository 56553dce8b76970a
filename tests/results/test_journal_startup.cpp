/*
 * Starts the application's services on a temporary folder, sends one shot through the device
 * manager and checks what is left on disk. In both tests the holder is asked for after start-up,
 * and its state is polled until the session and then the shot appear. The disk is looked at only
 * after the registry is cleared.
 */
#include <qcoro/qcorotask.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup.h"
#include "devices/device_manager.h"
#include "results/journal_store.h"
#include "session/session_controller.h"
#include "session/session_holder.h"
#include "ui/holder_providers.h"

using namespace tavik;

// The journal as start-up wires it: the session the screens first ask for is recorded beside
// the quiet options' preferences file, and closed when the services go.
class TestJournalStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quietStartUpJournalsBesideItsPreferences() {
        QTemporaryDir dir;
        const QString journal = dir.filePath(QStringLiteral("journal"));
        {
            ServiceRegistry registry;
            const StartupOptions options =
                quietStartupOptions(dir.filePath(QStringLiteral("prefs.ini")));
            // The folder follows from the preferences path: <dir>/prefs.ini gives <dir>/journal.
            QCOMPARE(options.journalFolder, std::optional(journal));
            QCoro::waitFor(startUp(registry, options));
            SessionHolder& holder = provideSessionHolder(registry);
            QTRY_VERIFY(holder.state().hasSession());
            registry.get<SessionController>().startMatch();
            // The shot must wait for this, or it could arrive before the match has begun.
            QTRY_VERIFY(holder.state().session->isMatch);
            // A shot as the current device would deliver it: the session gets its file.
            registry.get<DeviceManager>().shotEvents().emit(AnyShotEvent{ShotEvent{1.0, 2.0, 7}});
            QTRY_COMPARE(holder.state().session->session.shots.size(), std::size_t(1));
            // Clearing ends the session, which `ended` below relies on; `holder` is not used after
            // it.
            registry.clear();
        }
        const std::vector<JournalEntry> list = listJournal(journal);
        // A failed QCOMPARE returns from the test, so front() is never called on an empty list.
        QCOMPARE(list.size(), std::size_t(1));
        QVERIFY(!list.front().edited);
        QVERIFY(list.front().ended);
        QCOMPARE(list.front().shotCount, std::int64_t(1));
        QVERIFY(list.front().matchTotals.has_value());
        QVERIFY(!list.front().faceName.isEmpty());
    }

    void noJournalWhenSwitchedOff() {
        QTemporaryDir dir;
        StartupOptions options = quietStartupOptions(dir.filePath(QStringLiteral("prefs.ini")));
        options.journalFolder.reset();
        {
            ServiceRegistry registry;
            QCoro::waitFor(startUp(registry, options));
            SessionHolder& holder = provideSessionHolder(registry);
            QTRY_VERIFY(holder.state().hasSession());
            registry.get<DeviceManager>().shotEvents().emit(AnyShotEvent{ShotEvent{1.0, 2.0, 7}});
            // Shows that a shot did reach the session, so the missing folder below cannot come
            // from an idle run.
            QTRY_COMPARE(holder.state().session->session.shots.size(), std::size_t(1));
            registry.clear();
        }
        QVERIFY(!QDir(dir.filePath(QStringLiteral("journal"))).exists());
    }
};

QTEST_MAIN(TestJournalStartup)

#include "test_journal_startup.moc"
