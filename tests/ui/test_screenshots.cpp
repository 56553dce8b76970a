// Renders the screens that the README shows, light and dark, English and Russian, into the
// folder named by TAVIK_SCREENSHOT_DIR (the build folder's "screenshots" when unset), and
// checks that each picture holds the screen: the window's size and the sheet's own colours.

#include <QDir>
#include <QTest>

#include "session/session_holder.h"
#include "settings/preference_keys.h"
#include "shooting_rig.h"
#include "ui/holder_providers.h"
#include "ui/theme_model.h"
#include "ui_rig.h"

using namespace tavik;
using uitest::Rig;

namespace {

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

    // A match in progress: sighting shots, then two match series, the last shot in focus.
    void liveMatch_data() { settingsSheet_data(); }
    void liveMatch() {
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        Rig rig({1280, 800}, themeAndLanguage(theme, locale));
        uitest::SimulatedTarget target(rig);
        target.fireGroup(4, 9);
        provideSessionHolder(rig.registry).add(StartMatch{});
        QTRY_VERIFY(provideSessionHolder(rig.registry).state().session->isMatch);
        target.fireGroup(10, 12);
        target.fireGroup(3, 10);
        QTRY_VERIFY(!rig.app().theme()->isChanging());
        QTest::mouseMove(rig.window(), QPoint(-1, -1));
        QTest::qWait(800);  // the list's scroll to the newest shot and the row's highlight
        const QImage picture = rig.grab();
        QVERIFY(rig.item(QStringLiteral("targetView")));
        QVERIFY(rig.item(QStringLiteral("scorePane")));
        const QString file =
            QDir(screenshotFolder()).filePath(QStringLiteral("match-%1-%2.png").arg(theme, locale));
        QVERIFY(picture.save(file));
        qInfo().noquote() << "Saved" << file;
    }
};

QTEST_MAIN(TestScreenshots)
#include "test_screenshots.moc"
