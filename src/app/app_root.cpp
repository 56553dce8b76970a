#include "app/app_root.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>

#include "app/diagnostics_log.h"
#include "app/platform/platform_services.h"
#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "core/logging.h"
#include "settings/app_texts.h"
#include "ui/app_model.h"
#include "ui/holder_providers.h"

namespace tavik {

namespace {

const QUrl kMainFile(QStringLiteral("qrc:/Tavik/Ui/Main.qml"));

// Both services live for the whole run; the coroutine keeps no lambda captures, which would
// go with the std::function that called it.
QCoro::Task<QString> saveLog(PlatformServices& platform, const AppDiagnostics& diagnostics) {
    const QString folder = saveFolder(platform.documentsFolder());
    const QString system = platform.systemText();
    co_return co_await saveDiagnosticsLog(diagnostics, folder, system);
}

AppModel::Services servicesFrom(ServiceRegistry& registry) {
    auto& platform = registry.get<PlatformServices>();
    auto& diagnostics = registry.get<AppDiagnostics>();
    return {[&platform, &diagnostics] { return saveLog(platform, diagnostics); },
            [&platform](const QString& path) { platform.showInFileManager(path); },
            [&platform] { return saveFolder(platform.documentsFolder()); }};
}

}  // namespace

void AppRoot::loadFonts() {
    static const bool loaded = [] {
        bool all = true;
        for (const char* face : {":/fonts/Lato-Regular.ttf", ":/fonts/Lato-Bold.ttf"}) {
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0) {
                qCWarning(lcUi) << "Could not load the font" << face;
                all = false;
            }
        }
        return all;
    }();
    Q_UNUSED(loaded);
}

AppRoot::AppRoot(ServiceRegistry& registry)
    : m_texts(std::make_unique<AppTexts>()), m_engine(std::make_unique<QQmlApplicationEngine>()) {
    loadFonts();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavik Et"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    m_texts->follow(provideSettingsHolder(registry));
    m_model = std::make_unique<AppModel>(registry, *m_texts, servicesFrom(registry));
    // A language change reaches every text on the screen at once.
    QObject::connect(m_texts.get(), &AppTexts::languageChanged, m_engine.get(),
                     &QQmlEngine::retranslate);

    // The window's QML module lives in the resources.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    AppModel::setCurrent(m_model.get());
    QStringList errors;
    const QMetaObject::Connection collecting =
        QObject::connect(m_engine.get(), &QQmlApplicationEngine::warnings, m_engine.get(),
                         [&errors](const QList<QQmlError>& warnings) {
                             for (const QQmlError& warning : warnings) {
                                 errors << warning.toString();
                             }
                         });
    m_engine->load(kMainFile);
    QObject::disconnect(collecting);
    const auto roots = m_engine->rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_window) {
        throw Failure(QStringLiteral("The window could not be built: %1")
                          .arg(errors.isEmpty() ? QStringLiteral("no window in the main file")
                                                : errors.join(QStringLiteral("; ")))
                          .toStdString());
    }
}

AppRoot::~AppRoot() {
    // The window goes before the models it binds to.
    m_engine.reset();
    m_model.reset();
}

}  // namespace tavik
