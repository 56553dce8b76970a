#pragma once

// The program's window as the program builds it, in a temporary home: its own preferences
// file and documents folder, discovery that sends nothing. Items are found by objectName.

#include <qcoro/qcorotask.h>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "app/app_root.h"
#include "app/startup.h"
#include "core/service_registry.h"
#include "settings/preferences_store.h"
#include "ui/app_model.h"

namespace uitest {

// Preferences to start with, written before start-up reads them.
using Seed = std::function<void(tavik::PreferencesStore&)>;
// Changes to the quiet start-up options, made before start-up.
using Tweak = std::function<void(tavik::StartupOptions&)>;

class Rig {
public:
    explicit Rig(QSize size = {1280, 800}, const Seed& seed = {}, const Tweak& tweak = {}) {
        // The log export writes into the documents folder of this home.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
        QDir(m_home.path()).mkpath(QStringLiteral("Documents"));
        m_options = tavik::quietStartupOptions(m_home.filePath(QStringLiteral("prefs.ini")));
        if (tweak) {
            tweak(m_options);
        }
        if (seed) {
            tavik::PreferencesStore store(m_options.preferencesFile);
            seed(store);
        }
        QCoro::waitFor(tavik::startUp(registry, m_options));
        root = std::make_unique<tavik::AppRoot>(registry);
        window()->resize(size);
        window()->show();
        if (!QTest::qWaitForWindowExposed(window())) {
            qFatal("The window was not exposed");
        }
    }

    ~Rig() {
        root.reset();
        registry.clear();
    }

    [[nodiscard]] QQuickWindow* window() const { return root->window(); }
    [[nodiscard]] tavik::AppModel& app() const { return root->model(); }
    [[nodiscard]] QString home() const { return m_home.path(); }
    [[nodiscard]] const tavik::StartupOptions& options() const { return m_options; }

    // The visible item of that name, or null. The top-most sheet's item wins over those below.
    [[nodiscard]] QQuickItem* item(const QString& objectName) const {
        QQuickItem* found = nullptr;
        walk(window()->contentItem(), [&](QQuickItem* it) {
            if (it->objectName() == objectName && it->isVisible()) {
                found = it;
            }
        });
        return found;
    }

    // Every visible item of that name, in tree order.
    [[nodiscard]] QList<QQuickItem*> items(const QString& objectName) const {
        QList<QQuickItem*> found;
        walk(window()->contentItem(), [&](QQuickItem* it) {
            if (it->objectName() == objectName && it->isVisible()) {
                found << it;
            }
        });
        return found;
    }

    // Lets the window lay out and draw what changed: positioners place their items then.
    void nextFrame() const {
        QSignalSpy frame(window(), &QQuickWindow::frameSwapped);
        window()->update();
        frame.wait(2000);
    }

    void click(QQuickItem* item) const {
        QVERIFY2(item, "no item to click");
        nextFrame();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    }

    void key(int key) const { QTest::keyClick(window(), static_cast<Qt::Key>(key)); }

    // Every text the user can see: visible text items with something in them.
    [[nodiscard]] QStringList visibleTexts() const {
        QStringList texts;
        walk(window()->contentItem(), [&](QQuickItem* it) {
            if (!it->isVisible() || it->opacity() <= 0) {
                return;
            }
            if (it->inherits("QQuickText")) {
                const QString text = it->property("text").toString();
                if (!text.isEmpty()) {
                    texts << text;
                }
            }
        });
        return texts;
    }

    // Waits until the top sheet has finished opening or there is none.
    void settleSheets() const { QTRY_VERIFY_WITH_TIMEOUT(sheetsSettled(), 5000); }

    [[nodiscard]] int openSheets() const {
        return item(QStringLiteral("sheetHost"))->property("stack").toList().size();
    }

    [[nodiscard]] QImage grab() const { return window()->grabWindow(); }

    tavik::ServiceRegistry registry;
    std::unique_ptr<tavik::AppRoot> root;

private:
    static void walk(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
        if (!item) {
            return;
        }
        visit(item);
        if (!item->isVisible()) {
            return;
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child, visit);
        }
    }

    [[nodiscard]] bool sheetsSettled() const {
        bool settled = true;
        walk(window()->contentItem(), [&](QQuickItem* it) {
            if (it->objectName() == QLatin1String("sheet") && !it->property("closing").toBool() &&
                it->property("openness").toReal() < 1) {
                settled = false;
            }
        });
        return settled;
    }

    QTemporaryDir m_home;
    tavik::StartupOptions m_options;
};

}  // namespace uitest
