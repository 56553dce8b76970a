// A start-up that fails shows why in a window of its own, and the program ends with 1 when
// the user closes it.

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/program.h"

using namespace tavik;

namespace {

QQuickWindow* failureWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("startupFailure") && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

}  // namespace

class TestStartupFailure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unreadableCatalogueShowsTheErrorAndExitsWithOne() {
        QTemporaryDir dir;
        StartupOptions options = quietStartupOptions(dir.filePath(QStringLiteral("prefs.ini")));
        options.cataloguePath = dir.filePath(QStringLiteral("missing-targets.json"));

        QString shown;
        bool closedByUser = false;
        // The window is shown inside runProgram's event loop: look for it from a timer.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QQuickWindow* window = failureWindow();
            if (!window || !window->isExposed()) {
                return;
            }
            auto* text = window->findChild<QQuickItem*>(QStringLiteral("startupFailureText"));
            shown = text ? text->property("text").toString() : QString();
            auto* close = window->findChild<QQuickItem*>(QStringLiteral("startupFailureClose"));
            if (!close || close->width() <= 0) {
                return;
            }
            // Clicked again on the next tick should a click come before the window takes it.
            closedByUser = true;
            QTest::mouseClick(
                window, Qt::LeftButton, {},
                close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        });
        poll.start();

        ServiceRegistry registry;
        const int code = runProgram(registry, options);
        poll.stop();
        registry.clear();
        QCOMPARE(code, 1);
        QVERIFY(closedByUser);
        QVERIFY2(shown.contains(QStringLiteral("missing-targets.json")), qPrintable(shown));
    }
};

QTEST_MAIN(TestStartupFailure)
#include "test_startup_failure.moc"
