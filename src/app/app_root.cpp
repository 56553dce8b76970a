/*
 * Builds the application's window from its QML main file and keeps its place and size from one run
 * to the next. The constructor sets up fonts, style, texts and the model first and loads the QML
 * last, and it throws when no window results, so showPlaced() can use m_window unchecked.
 * showPlaced() puts the window on the screen and then watches it. Each change restarts one timer,
 * whose end writes the geometry to the preferences, and the destructor writes a change still
 * waiting.
 */
#include "app/app_root.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>

#include "app/diagnostics_log.h"
#include "app/platform/platform_services.h"
#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "core/logging.h"
#include "settings/app_texts.h"
#include "settings/preferences_store.h"
#include "settings/window_geometry.h"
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

// Looks both services up once, here; the callbacks hold references to them and not to the
// registry. The braces fill Services by position, so the order matters. The last callback works
// out the folder just as saveLog() does, so the two agree.
AppModel::Services servicesFrom(ServiceRegistry& registry) {
    auto& platform = registry.get<PlatformServices>();
    auto& diagnostics = registry.get<AppDiagnostics>();
    return {[&platform, &diagnostics] { return saveLog(platform, diagnostics); },
            [&platform](const QString& path) { platform.showInFileManager(path); },
            [&platform] { return saveFolder(platform.documentsFolder()); }};
}

}  // namespace

// The static's initialiser runs once per process, however many roots are built. A face that fails
// to load is logged and the loop goes on, so a missing font never stops the start.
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
    : m_registry(registry),
      m_texts(std::make_unique<AppTexts>()),
      m_engine(std::make_unique<QQmlApplicationEngine>()) {
    loadFonts();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tavik Et"));
    // Qt Quick Controls takes its style when QML first imports it, so this has to come before
    // load().
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    m_texts->follow(provideSettingsHolder(registry));
    m_model = std::make_unique<AppModel>(registry, *m_texts, servicesFrom(registry));
    // A language change reaches every text on the screen at once.
    QObject::connect(m_texts.get(), &AppTexts::languageChanged, m_engine.get(),
                     &QQmlEngine::retranslate);

    // The window's QML module lives in the resources.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // Set before load(), because the main file's bindings first run during that call.
    AppModel::setCurrent(m_model.get());
    QStringList errors;
    // The slot writes to a local list, so it must be disconnected before the constructor ends; a
    // later QML warning would otherwise write to a dead object.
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
    // Null both when loading failed and when the first root is not a QQuickWindow.
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_window) {
        throw Failure(QStringLiteral("The window could not be built: %1")
                          .arg(errors.isEmpty() ? QStringLiteral("no window in the main file")
                                                : errors.join(QStringLiteral("; ")))
                          .toStdString());
    }
}

void AppRoot::showPlaced() {
    const QScreen* screen = m_window->screen();
    const QRect available =
        screen ? screen->availableGeometry()
               : QRect(0, 0, WindowGeometry::kUsualWidth, WindowGeometry::kUsualHeight);
    std::optional<WindowGeometry> remembered;
    if (m_registry.isRegistered<PreferencesStore>()) {
        remembered = WindowGeometry::load(m_registry.get<PreferencesStore>());
    }
    const WindowGeometry placed = WindowGeometry::place(available, remembered);
    m_window->setGeometry(placed.rect);
    // Gives a window that opens maximized a normal frame to save before it has ever been restored.
    m_normalFrame = placed.rect;
    if (placed.maximized) {
        m_window->showMaximized();
    } else {
        m_window->show();
    }

    // Kept a moment after the last change, so that a drag writes once.
    m_remember.setSingleShot(true);
    // Changes at 0, 200 and 400 ms give a single write, at about 900 ms.
    m_remember.setInterval(500);
    QObject::connect(&m_remember, &QTimer::timeout, m_window, [this] { rememberGeometry(); });
    const auto changed = [this] { m_remember.start(); };
    // Connected after placing and showing, so signals sent during those calls do not start the
    // timer.
    QObject::connect(m_window, &QWindow::xChanged, m_window, changed);
    QObject::connect(m_window, &QWindow::yChanged, m_window, changed);
    QObject::connect(m_window, &QWindow::widthChanged, m_window, changed);
    QObject::connect(m_window, &QWindow::heightChanged, m_window, changed);
    QObject::connect(m_window, &QWindow::windowStateChanged, m_window, changed);
}

void AppRoot::rememberGeometry() {
    if (!m_window || !m_registry.isRegistered<PreferencesStore>()) {
        return;
    }
    const Qt::WindowStates states = m_window->windowStates();
    // A minimized window saves nothing, which leaves the last stored geometry in force.
    if (states & Qt::WindowMinimized) {
        return;
    }
    // Full screen is stored as maximized. In both states the normal frame stays as it was: a 1000
    // by 700 window that is then maximized is saved as 1000 by 700 with the flag set.
    const bool maximized = (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    if (!maximized) {
        m_normalFrame = m_window->geometry();
    }
    WindowGeometry{m_normalFrame, maximized}.save(m_registry.get<PreferencesStore>());
}

AppRoot::~AppRoot() {
    // A change not yet kept is kept now.
    if (m_remember.isActive()) {
        m_remember.stop();
        // Needs the window, which goes with the engine below.
        rememberGeometry();
    }
    // The window goes before the models it binds to.
    m_engine.reset();
    m_model.reset();
}

}  // namespace tavik
