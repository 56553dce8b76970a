#pragma once

#include <QQmlApplicationEngine>
#include <QRect>
#include <QTimer>
#include <memory>

#include "core/service_registry.h"

class QQuickWindow;

namespace tavik {

class AppModel;
class AppTexts;

// The root of the interface: the window titled "Tavik Et" with `MainWindow` inside, the
// program's fonts, its texts in the current language (retranslated at once on a change) and
// the theme of the settings holder. Built after start-up, from the registry it filled.
class AppRoot {
public:
    explicit AppRoot(ServiceRegistry& registry);
    ~AppRoot();
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    [[nodiscard]] QQmlApplicationEngine& engine() { return *m_engine; }
    [[nodiscard]] AppModel& model() { return *m_model; }
    [[nodiscard]] AppTexts& texts() { return *m_texts; }

    // Registers the shipped Lato faces once per process.
    static void loadFonts();

    // Shows the window within its screen's available area: maximized on a small screen, else
    // at its last size and position (WindowGeometry). From then on its size and position are
    // kept in the preferences as they change.
    void showPlaced();

private:
    void rememberGeometry();

    ServiceRegistry& m_registry;
    std::unique_ptr<AppTexts> m_texts;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    // The last frame of the window while it was neither maximized nor minimized.
    QRect m_normalFrame;
    QTimer m_remember;
};

}  // namespace tavik
