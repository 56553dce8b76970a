// The recorded sessions in the window: the history sheet lists what the journal holds, a
// recorded session opens read-only in the shot list, exports to PDF and CSV through the save
// dialog, and a finished session can be deleted while the one being recorded cannot.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "results/journal_location.h"
#include "session/session_holder.h"
#include "session/session_model.h"
#include "shooting_rig.h"
#include "targets/catalogue.h"
#include "ui/holder_providers.h"
#include "ui/results/history_model.h"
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

QString journalFolder(Rig& rig) {
    return *rig.registry.get<JournalLocation>().folder;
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

class TestHistory : public QObject {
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
        QCOMPARE(values.size(), 4);
        QCOMPARE(values.at(0), QStringLiteral("2"));
        QCOMPARE(values.at(2), QStringLiteral("2.5 mm"));
        QCOMPARE(values.at(3), QStringLiteral("5.0 mm"));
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
        QVERIFY(rig.item(QStringLiteral("historySheet")));
        QTRY_VERIFY(rig.item(QStringLiteral("historyRow0")));
        QVERIFY(!rig.item(QStringLiteral("historyRow1")));
        const QString subtitle =
            rig.item(QStringLiteral("historyRow0"))->property("subtitle").toString();
        QVERIFY2(subtitle.contains(QStringLiteral("Series: 1")), qPrintable(subtitle));
        QVERIFY2(subtitle.contains(QString::number(matchSum, 'f', 1)), qPrintable(subtitle));

        // Opened: the same shot list, all five shots, read-only.
        rig.click(rig.item(QStringLiteral("historyRow0")));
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
            QTRY_VERIFY(QFile::exists(file));
            QFile written(file);
            QVERIFY(written.open(QIODevice::ReadOnly));
            const QByteArray head = written.read(64);
            if (kind == QLatin1String("Pdf")) {
                QVERIFY(head.startsWith("%PDF"));
            } else {
                QVERIFY(head.contains(','));
            }
            QTRY_VERIFY(rig.visibleTexts().join(QLatin1Char('\n')).contains(file));
        }
        rig.key(Qt::Key_Escape);
        QTRY_VERIFY(!rig.item(QStringLiteral("recordedSessionSheet")));

        // A new face ends that session (the next one has its file with its first shot): it can
        // now be deleted, with a second tap to confirm.
        session.add(SelectTarget{rig.registry.get<TargetCatalogue>().targets().at(1)});
        target.fire(0, 0);
        QTRY_COMPARE(QDir(journalFolder(rig)).entryList(QDir::Files).size(), 2);
        rig.key(Qt::Key_Escape);
        QTRY_COMPARE(rig.openSheets(), 1);
        rig.click(rig.item(QStringLiteral("resultsRow")));
        rig.settleSheets();
        QTRY_VERIFY(rig.item(QStringLiteral("historyRow1")));
        rig.click(rig.item(QStringLiteral("historyRow1")));
        rig.settleSheets();
        QQuickItem* remove = rig.item(QStringLiteral("deleteSessionButton"));
        QVERIFY(remove);
        rig.click(remove);
        QCOMPARE(QDir(journalFolder(rig)).entryList(QDir::Files).size(), 2);
        rig.click(remove);
        QTRY_COMPARE(QDir(journalFolder(rig)).entryList(QDir::Files).size(), 1);
        QTRY_VERIFY(!rig.item(QStringLiteral("recordedSessionSheet")));
        QTRY_VERIFY(!rig.item(QStringLiteral("historyRow1")));
        QVERIFY(rig.item(QStringLiteral("historyRow0")));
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
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        rig.click(rig.item(QStringLiteral("resultsRow")));
        rig.settleSheets();
        QTRY_VERIFY(rig.item(QStringLiteral("historyRow0")));
        rig.click(rig.item(QStringLiteral("historyRow0")));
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
            QTRY_VERIFY(QFile::exists(file));
            QTRY_VERIFY(rig.visibleTexts().join(QLatin1Char('\n')).contains(file));
            written = file;
        };

        // The folder is made, empty.
        exportThrough(QStringLiteral("Pdf"), {});
        if (QTest::currentTestFailed()) {
            return;
        }
        const QString pdf = written;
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
        auto* history = qvariant_cast<HistoryModel*>(sheet->property("history"));
        QVERIFY(history);
        const QString blocked = QDir(documents).filePath(QStringLiteral("older.csv/result.pdf"));
        QVERIFY(!history->exportPdf(0, QUrl::fromLocalFile(blocked)));
        QTRY_VERIFY(rig.visibleTexts().contains(QStringLiteral("Error: Cannot write ") + blocked +
                                                QStringLiteral(": Not a directory")));
    }
};

QTEST_MAIN(TestHistory)
#include "test_history.moc"
