#pragma once

#include <QQmlApplicationEngine>
#include <QString>
#include <memory>

class QQuickWindow;

namespace tavik {

class ThemeModel;

// The window that tells the user why the program could not start, with the error's text.
// The program ends, with a failure code, when the user closes it.
class StartupFailureWindow {
public:
    explicit StartupFailureWindow(const QString& error);
    ~StartupFailureWindow();

    // Null only if even this window could not be built.
    [[nodiscard]] QQuickWindow* window() const { return m_window; }

private:
    std::unique_ptr<ThemeModel> m_theme;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};

}  // namespace tavik
