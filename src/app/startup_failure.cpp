/*
 * Loads a QML window from the program's resources with an engine and default theme of its own, and
 * logs the error if no window results.
 */
#include "app/startup_failure.h"

#include <QQuickWindow>

#include "app/app_root.h"
#include "core/logging.h"
#include "ui/theme_model.h"

namespace tavik {

StartupFailureWindow::StartupFailureWindow(const QString& error)
    : m_theme(std::make_unique<ThemeModel>()), m_engine(std::make_unique<QQmlApplicationEngine>()) {
    AppRoot::loadFonts();
    // The stored theme may be what failed to load: the default theme shows the message.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->setInitialProperties({{QStringLiteral("message"), error},
                                    {QStringLiteral("theme"), QVariant::fromValue(m_theme.get())}});
    m_engine->load(QUrl(QStringLiteral("qrc:/Tavik/Ui/StartupFailure.qml")));
    const auto roots = m_engine->rootObjects();
    // The cast also yields null for a root that is no QQuickWindow.
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_window) {
        qCCritical(lcApp).noquote() << "Tavik Et could not start:" << error;
    }
}

StartupFailureWindow::~StartupFailureWindow() {
    // QML holds the theme as a raw pointer, so the engine goes before m_theme.
    m_engine.reset();
}

}  // namespace tavik
