// The recorded sessions in the window: the history sheet lists what the journal holds, a
// recorded session opens read-only in the shot list, exports to PDF and CSV through the save
// dialog, and a finished session can be deleted while the one being recorded cannot.
#include <QDir>
#include <QFile>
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
};

QTEST_MAIN(TestHistory)
#include "test_history.moc"
