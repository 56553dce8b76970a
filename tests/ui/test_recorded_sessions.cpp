// The recorded sessions in the window: their sheet lists what the journal holds, a
// recorded session opens read-only in the shot list, exports to PDF and CSV through the save
// dialog, and a finished session can be deleted while the one being recorded cannot.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "results/journal_service.h"
#include "results/journal_store.h"
#include "results/results_fixture.h"
#include "results/sight_clicks.h"
#include "session/session_holder.h"
#include "session/session_model.h"
#include "settings/preferences_store.h"
#include "shooting_rig.h"
#include "targets/catalogue.h"
#include "ui/holder_providers.h"
#include "ui/results/progress_plot_item.h"
#include "ui/results/recorded_sessions_model.h"
#include "ui/results/session_progress_model.h"
#include "ui/shooting/shot_list_model.h"
#include "ui_rig.h"

using namespace tavik;
using uitest::Rig;

namespace {

// The visible items of that name inside `root`.
QList<QQuickItem*> itemsUnder(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == name && item->isVisible()) {
            found << item;
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child);
        }
    };
    walk(root);
    return found;
}

int journalFiles(Rig& rig) {
    return static_cast<int>(QDir(*rig.registry.get<JournalService>().folder)
                                .entryList({QStringLiteral("*.jsonl")})
                                .size());
}

// The first item above `item` whose object inherits `className`.
QQuickItem* ancestorOf(QQuickItem* item, const char* className) {
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        if (up->inherits(className)) {
            return up;
        }
    }
    return nullptr;
}

// What Qt's own save dialog shows: its folder, the files it lists, the texts of its buttons.
struct DialogView {
    QString folder;
    QStringList files;  // full paths
    QStringList buttons;
    QQuickItem* acceptButton = nullptr;
};

DialogView dialogView(Rig& rig) {
    DialogView view;
    QQuickItem* list = rig.item(QStringLiteral("fileDialogListView"));
    if (!list) {
        return view;
    }
    // The popup's own item holds the list, the folder bar and the buttons.
    QQuickItem* popup = ancestorOf(list, "QQuickPopupItem");
    // The dialog itself is a popup, the QObject parent of that item.
    QObject* dialog = popup ? popup->parent() : nullptr;
    view.folder = dialog ? dialog->property("currentFolder").toUrl().toLocalFile() : QString();
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) {
            return;
        }
        if (item->objectName().startsWith(QLatin1String("fileDialogDelegate"))) {
            view.files << item->property("fileUrl").toUrl().toLocalFile();
        } else if (item->inherits("QQuickAbstractButton") &&
                   ancestorOf(item, "QQuickDialogButtonBox")) {
            const QString text = item->property("text").toString();
            view.buttons << text;
            if (item->property("enabled").toBool() && text != QLatin1String("Cancel")) {
                view.acceptButton = item;
            }
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child);
        }
    };
    walk(popup ? popup : list);
    view.files.sort();
    view.buttons.sort();
    return view;
}

// Makes a file of a few bytes.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}  // namespace

class TestRecordedSessions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A tap on a series' small target opens its group figures: two holes 5 mm apart.
    void groupFigures() {
        Rig rig;
        uitest::SimulatedTarget target(rig);
        target.fire(0.0, 0.0);
        target.fire(3.0, 4.0);
        rig.click(rig.item(QStringLiteral("seriesCard")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("groupSheet")));
        QStringList values;
        for (QQuickItem* value : rig.items(QStringLiteral("groupValue"))) {
            values << value->property("text").toString();
        }
        QCOMPARE(values.size(), 7);
        QCOMPARE(values.at(0), QStringLiteral("2"));
        QCOMPARE(values.at(1), QStringLiteral("x 1.5, y -2.0 mm, up right"));
        QCOMPARE(values.at(2), QStringLiteral("2.5 mm"));
        QCOMPARE(values.at(3), QStringLiteral("5.0 mm"));
        // The shots came by the program's clock: the series took some seconds, and that was
        // the one time between its shots.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ s$")).match(values.at(4)).hasMatch(),
                 qPrintable(values.at(4)));
        QCOMPARE(values.at(5), QStringLiteral("average %1, longest %1").arg(values.at(4)));
        // No click value kept for the face: the correction in millimetres.
        QCOMPARE(values.at(6),
                 QStringLiteral("Move the group 1.5 mm left, 2.0 mm down (uncertain: fewer than 3 "
                                "hits)"));

        // The sheet offers the sight's click value; typed in (a decimal comma is taken too), the
        // correction is in whole clicks, and the value is kept for the face.
        const auto groupValues = [&rig] {
            QStringList shown;
            for (QQuickItem* value : rig.items(QStringLiteral("groupValue"))) {
                shown << value->property("text").toString();
            }
            return shown;
        };
        const auto type = [&rig](const char* text) {
            for (const char* c = text; *c != 0; ++c) {
                QTest::keyClick(rig.window(), *c);
            }
        };
        rig.click(rig.item(QStringLiteral("clickValueButton")));
        QTRY_VERIFY(rig.item(QStringLiteral("clickAcrossInput"))->hasActiveFocus());
        type("abc");
        rig.key(Qt::Key_Tab);
        type("1");
        rig.key(Qt::Key_Return);
        QTRY_VERIFY(rig.item(QStringLiteral("clickValueProblem")));
        QCOMPARE(
            rig.item(QStringLiteral("clickValueProblem"))->property("text").toString(),
            QStringLiteral("Type how far one click moves the hits, in millimetres, e.g. 0.25"));
        QCOMPARE(groupValues().value(6).left(15), QStringLiteral("Move the group "));

        rig.click(rig.item(QStringLiteral("clickAcrossInput")));
        QTest::keySequence(rig.window(), QKeySequence::SelectAll);
        type("0,5");
        rig.click(rig.item(QStringLiteral("clickValueSave")));
        QTRY_COMPARE(groupValues().value(6),
                     QStringLiteral("3 clicks left, 2 clicks down (uncertain: fewer than 3 hits)"));
        QVERIFY(!rig.item(QStringLiteral("clickAcrossInput")));
        const Series* shown = rig.app().shotList()->seriesAt(0);
        QVERIFY(shown && shown->target);
        QCOMPARE(storedClickValue(rig.registry.get<PreferencesStore>(), *shown->target),
                 std::optional(ClickValue{0.5, 1.0}));
        QCOMPARE(rig.item(QStringLiteral("clickValueButton"))->property("text").toString(),
                 QStringLiteral("Change the click value"));
    }

    // The journal cannot be written from the start (a file stands where its folder should
    // be): the shooter is told once, the header keeps a mark, the screen keeps every shot; once
    // the folder can be made, the next shot writes them all and the mark goes.
    void resultsNotSavedAreToldAndKept() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        const QString folder = blocker + QStringLiteral("/journal");
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) { options.journalFolder = folder; });
        uitest::SimulatedTarget target(rig);
        QVERIFY(!rig.item(QStringLiteral("unsavedMark")));
        target.fire(1.0, 1.0);
        target.fire(-2.0, 0.5);
        target.fire(0.0, -3.0);
        QTRY_VERIFY(rig.item(QStringLiteral("unsavedMark")));
        const QString told = rig.visibleTexts().join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QStringLiteral("Results are not being saved: ")) &&
                     told.contains(QStringLiteral("Not a directory")),
                 qPrintable(told));
        QCOMPARE(uitest::SimulatedTarget::shotCount(provideSessionHolder(rig.registry)),
                 std::size_t(3));

        QVERIFY(QFile::remove(blocker));
        target.fire(0.5, 0.5);
        QTRY_VERIFY(!rig.item(QStringLiteral("unsavedMark")));
        const std::vector<JournalEntry> list = listJournal(folder);
        QCOMPARE(list.size(), std::size_t(1));
        QVERIFY(!list.front().edited);
        QCOMPARE(list.front().shotCount, std::int64_t(4));
    }

    // A session a crash interrupted a moment ago goes on: the screen shows its shots, a
    // notification says so, the next shot is numbered after them, and its file goes on with
    // the chain unbroken.
    void interruptedSessionGoesOn() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("journal"));
        const TargetRef face = test::shippedCatalogue().findByUuid(test::kAirRifleUuid);
        const std::vector<SessionState> states = test::knownSessionStates(face, 4);
        const QString path = test::writeInterruptedSession(folder, states, QStringLiteral("ET 1"));
        QVERIFY(!path.isEmpty());
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) { options.journalFolder = folder; });
        auto& session = provideSessionHolder(rig.registry);
        QTRY_VERIFY(session.state().hasSession());
        QCOMPARE(session.state().session->session.shots.size(), std::size_t(7));
        QVERIFY(session.state().session->isMatch);
        const QString told = rig.visibleTexts().join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QStringLiteral("Continued the session interrupted at")) &&
                     told.contains(QStringLiteral("(7 shots)")),
                 qPrintable(told));

        uitest::SimulatedTarget target(rig);
        target.fire(0.25, 0.25);
        const Session& shot = session.state().session->session;
        QCOMPARE(shot.shots.size(), std::size_t(8));
        QCOMPARE(shot.shots.back().number, std::int64_t(5));
        QTRY_COMPARE(readJournalFile(path).sessions.front().shotCount(), std::size_t(8));
        const JournalFile file = readJournalFile(path);
        QVERIFY(!file.edited);
        QVERIFY(!file.tornTail);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.jsonl")}).size(), 1);
    }

    void recordedSessions() {
        Rig rig;
        uitest::SimulatedTarget target(rig);
        auto& session = provideSessionHolder(rig.registry);
        target.fireGroup(3, 8);
        session.add(StartMatch{});
        QTRY_VERIFY(session.state().session->isMatch);
        target.fire(0.5, 0.5);
        target.fire(-1.0, 2.0);
        const double matchSum =
            totalsOf(session.state().session->session.matchSeries->shots).decimalSum;

        // The session being shot is listed at once, with its series count and match total.
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("resultsRow")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("recordedSessionsSheet")));
        QTRY_VERIFY(rig.item(QStringLiteral("recordedSessionRow0")));
        QVERIFY(!rig.item(QStringLiteral("recordedSessionRow1")));
        // What the row shows, not what it was given.
        auto* shownSubtitle = rig.item(QStringLiteral("recordedSessionRow0"))
                                  ->findChild<QObject*>(QStringLiteral("deviceRowSubtitle"));
        QVERIFY(shownSubtitle);
        const QString subtitle = shownSubtitle->property("text").toString();
        QVERIFY2(subtitle.contains(QStringLiteral("Series: 1")), qPrintable(subtitle));
        QVERIFY2(subtitle.contains(QString::number(matchSum, 'f', 1)), qPrintable(subtitle));

        // Opened: the same shot list, all five shots, read-only.
        // The session is read off the window's thread; its sheet opens when it is read.
        rig.click(rig.item(QStringLiteral("recordedSessionRow0")));
        QTRY_VERIFY(rig.item(QStringLiteral("recordedSessionSheet")));
        rig.settleSheets();
        QQuickItem* sheet = rig.item(QStringLiteral("recordedSessionSheet"));
        QVERIFY(sheet);
        QQuickItem* list = rig.item(QStringLiteral("recordedShotList"));
        QVERIFY(list);
        QTRY_COMPARE(itemsUnder(list, QStringLiteral("shotRow")).size(), 5);
        // The session being recorded cannot be deleted.
        QVERIFY(!rig.item(QStringLiteral("deleteSessionButton")));

        // PDF and CSV through the save dialog, into the documents folder it suggests.
        const QString documents = QDir(rig.home()).filePath(QStringLiteral("Documents"));
        for (const QString& kind : {QStringLiteral("Pdf"), QStringLiteral("Csv")}) {
            rig.click(rig.item(QStringLiteral("export%1Button").arg(kind)));
            auto* dialog = sheet->findChild<QObject*>(QStringLiteral("saveDialog"));
            QVERIFY(dialog);
            QTRY_VERIFY(dialog->property("visible").toBool());
            const QString file = dialog->property("selectedFile").toUrl().toLocalFile();
            QVERIFY2(file.startsWith(documents), qPrintable(file));
            QVERIFY(file.endsWith(QLatin1Char('.') + kind.toLower()));
            QMetaObject::invokeMethod(dialog, "accept");
            // Written off the window's thread; the notification says when it is done.
            QTRY_VERIFY(rig.visibleTexts().join(QLatin1Char('\n')).contains(file));
            QFile written(file);
            QVERIFY(written.open(QIODevice::ReadOnly));
            const QByteArray head = written.read(64);
            if (kind == QLatin1String("Pdf")) {
                QVERIFY(head.startsWith("%PDF"));
            } else {
                QVERIFY(head.contains(','));
            }
        }
        rig.key(Qt::Key_Escape);
        QTRY_VERIFY(!rig.item(QStringLiteral("recordedSessionSheet")));

        // A new face ends that session (the next one has its file with its first shot): it can
        // now be deleted, with a second tap to confirm.
        session.add(SelectTarget{rig.registry.get<TargetCatalogue>().targets().at(1)});
        target.fire(0, 0);
        QTRY_COMPARE(journalFiles(rig), 2);
        rig.key(Qt::Key_Escape);
        QTRY_COMPARE(rig.openSheets(), 1);
        rig.click(rig.item(QStringLiteral("resultsRow")));
        rig.settleSheets();
        QTRY_VERIFY(rig.item(QStringLiteral("recordedSessionRow1")));
        rig.click(rig.item(QStringLiteral("recordedSessionRow1")));
        QTRY_VERIFY(rig.item(QStringLiteral("recordedSessionSheet")));
        rig.settleSheets();
        QQuickItem* remove = rig.item(QStringLiteral("deleteSessionButton"));
        QVERIFY(remove);
        rig.click(remove);
        QCOMPARE(journalFiles(rig), 2);
        rig.click(remove);
        QTRY_COMPARE(journalFiles(rig), 1);
        QTRY_VERIFY(!rig.item(QStringLiteral("recordedSessionSheet")));
        QTRY_VERIFY(!rig.item(QStringLiteral("recordedSessionRow1")));
        QVERIFY(rig.item(QStringLiteral("recordedSessionRow0")));
    }

    // "Progress" on a recorded session shows its face's sessions by date with that session
    // chosen; the keys and a tap on a point choose another. The other face's session and the
    // one with sighting shots alone are not among the points.
    void progressOfAFace() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("journal"));
        const TargetCatalogue& catalogue = test::shippedCatalogue();
        const TargetRef rifle = catalogue.findByUuid(test::kAirRifleUuid);
        const TargetRef other = catalogue.targets().at(1);
        const auto day = [](int d) {
            return QDateTime(QDate(2026, 12, d), QTime(10, 0)).toMSecsSinceEpoch();
        };
        const QString device = QStringLiteral("ET 1");
        test::recordSessionAt(folder, test::sessionStates(rifle, {8.0}, {9.0, 9.5, 8.0}), device,
                              day(2));
        test::recordSessionAt(folder, test::sessionStates(other, {}, {9.0}), device, day(5));
        test::recordSessionAt(folder, test::sessionStates(rifle, {9.0, 9.9}, {}, false), device,
                              day(7));
        test::recordSessionAt(folder, test::sessionStates(rifle, {}, {9.5, 10.4, 10.0}), device,
                              day(9));
        test::recordSessionAt(folder, test::sessionStates(rifle, {}, {10.1, 10.6}), device,
                              day(12));
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) { options.journalFolder = folder; });
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("resultsRow")));
        rig.settleSheets();

        // Newest first: the session of the 9th is the second row.
        const auto openProgress = [&rig](int row, SessionProgressModel*& model) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("recordedSessionRow%1").arg(row)),
                                     5000);
            rig.click(rig.item(QStringLiteral("recordedSessionRow%1").arg(row)));
            QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("progressButton")), 5000);
            rig.settleSheets();
            rig.click(rig.item(QStringLiteral("progressButton")));
            QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("progressSheet")), 5000);
            rig.settleSheets();
            model = qvariant_cast<SessionProgressModel*>(
                rig.item(QStringLiteral("progressSheet"))->property("model"));
            QVERIFY(model);
            QTRY_VERIFY(model->loaded());
        };
        const auto shown = [&rig](const char* name) {
            QQuickItem* item = rig.item(QString::fromLatin1(name));
            return item ? item->property("text").toString() : QString();
        };
        const QLocale english(QStringLiteral("en"));
        const auto dateOf = [&](int d) {
            return english.toString(QDateTime::fromMSecsSinceEpoch(day(d)), QLocale::ShortFormat);
        };

        SessionProgressModel* progress = nullptr;
        openProgress(1, progress);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(progress->count(), 3);
        QCOMPARE(progress->currentIndex(), 1);
        QCOMPARE(shown("progressCurrent"), dateOf(9) + QStringLiteral(" · average 9.97"));
        QCOMPARE(shown("progressRings"), QStringLiteral("Match shots: 3 · inner tens: 0"));
        QCOMPARE(shown("progressOmitted"),
                 QStringLiteral("1 session without match shots not shown"));
        QVERIFY(rig.item(QStringLiteral("ringBars")));

        // The keys move along the points and stop at the ends.
        auto* plot = qobject_cast<ProgressPlotItem*>(rig.item(QStringLiteral("progressPlot")));
        QVERIFY(plot);
        QTRY_VERIFY(plot->hasActiveFocus());
        rig.key(Qt::Key_Right);
        QCOMPARE(progress->currentIndex(), 2);
        rig.key(Qt::Key_Right);
        QCOMPARE(progress->currentIndex(), 2);
        QCOMPARE(shown("progressCurrent"), dateOf(12) + QStringLiteral(" · average 10.35"));
        QCOMPARE(shown("progressRings"), QStringLiteral("Match shots: 2 · inner tens: 1"));
        for (int k = 0; k < 3; ++k) {
            rig.key(Qt::Key_Left);
        }
        QCOMPARE(progress->currentIndex(), 0);
        QCOMPARE(shown("progressCurrent"), dateOf(2) + QStringLiteral(" · average 8.83"));

        // A tap near a point chooses it; a tap far from every point changes nothing.
        const std::vector<QPointF> points = plot->pointPositions();
        QCOMPARE(points.size(), std::size_t(3));
        // Placed by date: the 9th nearer the 12th than the 2nd.
        QVERIFY(points[1].x() - points[0].x() > 2 * (points[2].x() - points[1].x()));
        rig.nextFrame();
        QTest::mouseClick(rig.window(), Qt::LeftButton, {},
                          plot->mapToScene(points[2] + QPointF(5, -5)).toPoint());
        QTRY_COMPARE(progress->currentIndex(), 2);
        const QPointF away(points[1].x(),
                           points[1].y() < plot->height() / 2 ? plot->height() - 4 : 4.0);
        QCOMPARE(plot->pointAt(away), -1);
        QTest::mouseClick(rig.window(), Qt::LeftButton, {}, plot->mapToScene(away).toPoint());
        rig.nextFrame();
        QCOMPARE(progress->currentIndex(), 2);
        QVERIFY(rig.item(QStringLiteral("progressSheet")));

        // Opened from the session with sighting shots alone: the newest point is chosen.
        rig.key(Qt::Key_Escape);
        QTRY_VERIFY(!rig.item(QStringLiteral("progressSheet")));
        rig.key(Qt::Key_Escape);
        QTRY_VERIFY(!rig.item(QStringLiteral("recordedSessionSheet")));
        openProgress(2, progress);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(progress->count(), 3);
        QCOMPARE(progress->currentIndex(), 2);
    }

    // On a fresh account there is no documents folder. The save dialog then makes it and opens
    // on it, lists its files through the kind's filter (not the program's working folder, not
    // every file), offers "Save", and the export lands there.
    void saveDialogOnAFreshAccount() {
        // The program runs in a folder of its own, holding what the dialog must not list.
        QTemporaryDir working;
        touch(working.filePath(QStringLiteral("screen.png")));
        touch(working.filePath(QStringLiteral("elsewhere.pdf")));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });

        Rig rig;
        const QString documents = QDir(rig.home()).filePath(QStringLiteral("Documents"));
        QVERIFY(QDir(documents).removeRecursively());
        uitest::SimulatedTarget target(rig);
        target.fire(0.5, 0.5);
        // The sheet gives the sight correction with the click value kept for the face.
        QTRY_VERIFY(rig.app().shotList()->seriesAt(0));
        const TargetRef face = rig.app().shotList()->seriesAt(0)->target;
        QVERIFY(face);
        QVERIFY(QCoro::waitFor(
            storeClickValue(rig.registry.get<PreferencesStore>(), *face, ClickValue{0.5, 0.5})));
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("resultsRow")));
        rig.settleSheets();
        QTRY_VERIFY(rig.item(QStringLiteral("recordedSessionRow0")));
        rig.click(rig.item(QStringLiteral("recordedSessionRow0")));
        QTRY_VERIFY(rig.item(QStringLiteral("recordedSessionSheet")));
        rig.settleSheets();
        QQuickItem* sheet = rig.item(QStringLiteral("recordedSessionSheet"));
        QVERIFY(sheet);
        auto* dialog = sheet->findChild<QObject*>(QStringLiteral("saveDialog"));
        QVERIFY(dialog);

        QString written;
        const auto exportThrough = [&](const QString& kind, const QStringList& listed) {
            rig.click(rig.item(QStringLiteral("export%1Button").arg(kind)));
            QTRY_VERIFY(dialog->property("visible").toBool());
            QVERIFY(QFileInfo(documents).isDir());
            QTRY_COMPARE(dialogView(rig).files, listed);
            const DialogView view = dialogView(rig);
            QCOMPARE(view.folder, documents);
            QCOMPARE(view.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Save")}));
            const QString file = dialog->property("selectedFile").toUrl().toLocalFile();
            QCOMPARE(QFileInfo(file).absolutePath(), documents);
            QVERIFY(file.endsWith(QLatin1Char('.') + kind.toLower()));
            rig.click(view.acceptButton);
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QTRY_VERIFY(rig.visibleTexts().join(QLatin1Char('\n')).contains(file));
            QVERIFY(QFile::exists(file));
            written = file;
        };

        // The folder is made, empty.
        exportThrough(QStringLiteral("Pdf"), {});
        if (QTest::currentTestFailed()) {
            return;
        }
        const QString pdf = written;
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            QVERIFY(QString::fromUtf8(text.readAllStandardOutput())
                        .simplified()
                        .contains(QStringLiteral("(uncertain: fewer than 3 hits)")));
        }
        // With the PDF, a picture and a table in it: each dialog lists its own kind alone.
        touch(QDir(documents).filePath(QStringLiteral("target.png")));
        touch(QDir(documents).filePath(QStringLiteral("older.csv")));
        exportThrough(QStringLiteral("Csv"),
                      {QDir(documents).filePath(QStringLiteral("older.csv"))});
        if (QTest::currentTestFailed()) {
            return;
        }
        exportThrough(QStringLiteral("Pdf"), {pdf});
        if (QTest::currentTestFailed()) {
            return;
        }

        // An export that fails says why: here into a "folder" that is a file.
        auto* sessions = qvariant_cast<RecordedSessionsModel*>(sheet->property("recordedSessions"));
        QVERIFY(sessions);
        const QString blocked = QDir(documents).filePath(QStringLiteral("older.csv/result.pdf"));
        sessions->exportPdf(0, QUrl::fromLocalFile(blocked));
        QTRY_VERIFY(rig.visibleTexts().contains(QStringLiteral("Error: Cannot write ") + blocked +
                                                QStringLiteral(": Not a directory")));
    }
};

QTEST_MAIN(TestRecordedSessions)
#include "test_recorded_sessions.moc"
