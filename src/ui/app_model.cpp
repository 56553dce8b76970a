/*
 * Stands between the QML window and the application's services: it makes the models behind the
 * screens and sheets and supplies their shared texts and measures. setCurrent has to name the
 * model before the QML engine calls create. The side bar and settings models are made on first
 * request and kept, the shooting models are made together in attachShootingPage, and each sheet
 * model is made anew per call. Services that may be absent are looked up with isRegistered first.
 * Journal health is copied into m_journalHealth, from which the warning texts are built.
 */
#include "ui/app_model.h"

#include <QJSEngine>
#include <QLocale>
#include <QQmlEngine>

#include "core/app_diagnostics.h"
#include "devices/create_device.h"
#include "liveview/live_view_service.h"
#include "results/journal_service.h"
#include "results/recorded_sessions.h"
#include "results/sight_clicks.h"
#include "session/session_holder.h"
#include "settings/app_texts.h"
#include "settings/preferences_store.h"
#include "targets/catalogue.h"
#include "ui/devices/device_sheet_models.h"
#include "ui/header_layout.h"
#include "ui/holder_providers.h"
#include "ui/notification_model.h"
#include "ui/results/recorded_sessions_model.h"
#include "ui/settings_screen_model.h"
#include "ui/sheet_metrics.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/shooting/shooting_screen_feed.h"
#include "ui/shooting/shot_list_model.h"
#include "ui/side_bar_model.h"
#include "ui/theme_model.h"

// Generated with the QML module in this library. Naming it here links the registration of
// the module's types into every program that builds the window.
void qml_register_types_Tavik_Ui();

namespace tavik {

namespace {

// A plain pointer that owns nothing. The static create has no other way to reach the model, since
// the QML engine calls it with its own arguments.
AppModel* g_current = nullptr;

}  // namespace

AppModel::AppModel(ServiceRegistry& registry, AppTexts& texts, Services services, QObject* parent)
    : QObject(parent),
      m_registry(registry),
      m_texts(texts),
      m_services(std::move(services)),
      m_theme(std::make_unique<ThemeModel>()),
      m_notifications(std::make_unique<NotificationModel>()) {
    m_theme->follow(provideSettingsHolder(registry));
    // Without registered LiveViewServers m_liveView stays null, and later uses have to allow for
    // that.
    if (registry.isRegistered<LiveViewServers>()) {
        m_liveView = std::make_unique<LiveViewService>(registry, texts,
                                                       registry.get<LiveViewServers>().make);
    }
    connect(&m_texts, &AppTexts::languageChanged, this, &AppModel::localeChanged);
    // The warning texts are translated when they are read, so a language change is announced as a
    // health change too, to have them read again.
    connect(&m_texts, &AppTexts::languageChanged, this, &AppModel::journalHealthChanged);
    if (registry.isRegistered<JournalService>()) {
        m_journalHealthWatch =
            registry.get<JournalService>().health.observe([this](const JournalHealth& health) {
                if (health == m_journalHealth) {
                    return;
                }
                // This compares with the old state, so it must come before the assignment; the
                // assignment in turn must come before unsavedText, which reads the member and
                // would still give an empty text. Going from saving to not saving shows the
                // message, while a change between two states that are both not saving only emits
                // the signal.
                const bool started = m_journalHealth.saving && !health.saving;
                m_journalHealth = health;
                Q_EMIT journalHealthChanged();
                // Told once when it starts; the header's mark stays until writing works again.
                if (started) {
                    m_notifications->show(unsavedText());
                }
            });
    }
}

AppModel::~AppModel() {
    // Another model may have become current in the meantime, and its registration must survive
    // this destructor.
    if (g_current == this) {
        g_current = nullptr;
    }
}

void AppModel::setCurrent(AppModel* model) {
    // A read the optimiser must keep: it links the registration of the module's types (which
    // registers them as the program starts) into every program that builds the window.
    void (*volatile registration)() = &qml_register_types_Tavik_Ui;
    Q_UNUSED(registration);
    g_current = model;
}

AppModel* AppModel::create(QQmlEngine* engine, QJSEngine* script) {
    Q_UNUSED(engine);
    Q_UNUSED(script);
    // setCurrent must have run with a model that is still alive before the engine asks for it.
    Q_ASSERT_X(g_current, "AppModel::create", "the window is built without its model");
    // Owned by the window's root, not by the engine.
    QJSEngine::setObjectOwnership(g_current, QJSEngine::CppOwnership);
    return g_current;
}

QString AppModel::localeCode() const {
    return m_texts.localeCode();
}

SideBarModel* AppModel::sideBar() {
    if (!m_sideBar) {
        m_sideBar = std::make_unique<SideBarModel>(m_registry, *m_notifications, m_services.saveLog,
                                                   m_services.showFile);
        // QML gives the JavaScript collector a parentless object that an invokable method returns,
        // unless its ownership is set. The unique_ptr already deletes this one, so the collector
        // must not.
        QJSEngine::setObjectOwnership(m_sideBar.get(), QJSEngine::CppOwnership);
    }
    return m_sideBar.get();
}

SettingsScreenModel* AppModel::settings() {
    if (!m_settings) {
        // The live view pointer is null when no live view servers are registered.
        m_settings = std::make_unique<SettingsScreenModel>(m_registry, m_texts, m_liveView.get());
        QJSEngine::setObjectOwnership(m_settings.get(), QJSEngine::CppOwnership);
    }
    return m_settings.get();
}

void AppModel::attachShootingPage() {
    // m_feed is created after both models, so it marks the page as attached. A second call
    // therefore neither rebuilds the models nor repeats the restore and the notice below.
    if (m_feed) {
        return;
    }
    // The page asks for its holders in the providers' order: display settings, session,
    // connection.
    auto& display = provideDisplaySettingsHolder(m_registry);
    auto& session = provideSessionHolder(m_registry);
    auto& connection = provideDeviceConnectionHolder(m_registry);
    const ShootingCommands commands = ShootingScreenFeed::commandsFor(session, display);
    m_shooting = std::make_unique<ShootingPageModel>(m_texts, commands);
    m_shotList = std::make_unique<ShotListModel>(m_texts, commands);
    if (m_registry.isRegistered<PreferencesStore>()) {
        // Both functions hold a reference to the registry's store, not a copy, so the store must
        // outlive the shot list model. Without a store neither function is set.
        m_shotList->setClickValues(
            [&preferences = m_registry.get<PreferencesStore>()](const TargetDefinition& target) {
                return storedClickValue(preferences, target);
            });
        m_shotList->setKeepClickValue(
            [&preferences = m_registry.get<PreferencesStore>()](
                TargetRef target, std::optional<ClickValue> value) -> QCoro::Task<bool> {
                // The face stays with the task until the preferences are written.
                co_return co_await storeClickValue(preferences, *target, value);
            });
    }
    QJSEngine::setObjectOwnership(m_shooting.get(), QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(m_shotList.get(), QJSEngine::CppOwnership);
    m_feed = std::make_unique<ShootingScreenFeed>(*m_shooting, *m_shotList);
    m_feed->follow(display);
    m_feed->follow(connection);
    m_feed->follow(session);
    // Emitted after the feed follows all three holders, so a directly connected slot finds the
    // models and the feed in place.
    Q_EMIT shootingAttached();
    // The live view left on in the last run serves again, once the screens have their holders.
    if (m_liveView) {
        m_liveView->restore();
    }
    // The session a crash interrupted goes on now, as the holder's first session.
    if (m_registry.isRegistered<JournalService>()) {
        if (const auto& continued = m_registry.get<JournalService>().continuation) {
            // The time is shown in local time and in the format of the language chosen in the app,
            // not that of the system.
            const QString at =
                QLocale(m_texts.localeCode())
                    .toString(continued->interruptedAt.toLocalTime().time(), QLocale::ShortFormat);
            const int shots = static_cast<int>(continued->shotCount);
            m_notifications->show(
                shots == 1
                    ? tr("Continued the session interrupted at %1 (1 shot)").arg(at)
                    : tr("Continued the session interrupted at %1 (%n shots)", nullptr, shots)
                          .arg(at));
        }
    }
}

DeviceSheetModel* AppModel::newDeviceSheet(QObject* sheet) {
    auto* model = new DeviceSheetModel(provideDeviceConnectionHolder(m_registry), m_texts, sheet);
    // Unlike sideBar and settings, this makes a new model on each call. C++ ownership keeps the
    // JavaScript collector from deleting it, whatever references the script holds.
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

DeviceSearchModel* AppModel::newDeviceSearch(QObject* sheet) {
    AppDiagnostics* diagnostics =
        m_registry.isRegistered<AppDiagnostics>() ? &m_registry.get<AppDiagnostics>() : nullptr;
    // The lane sheet's own connection to a lane server, made as the device manager makes its.
    auto factory = [diagnostics](const TavikDeviceInfo& info) {
        return createDevice(info, TavikDeviceNetworkTransportType::tcp, diagnostics);
    };
    // Stays default-constructed when no SearchNetworks are registered, and is passed on in that
    // state.
    SearchInterfaceLister networks;
    if (m_registry.isRegistered<SearchNetworks>()) {
        networks = m_registry.get<SearchNetworks>().interfaces;
    }
    auto* model = new DeviceSearchModel(provideDeviceListHolder(m_registry),
                                        provideDeviceConnectionHolder(m_registry),
                                        std::move(factory), std::move(networks), m_texts, sheet);
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

QObject* AppModel::newRecordedSessions(QObject* sheet) {
    // JournalService and TargetCatalogue are fetched here without asking isRegistered, so both
    // must be registered before this is called.
    const auto& journal = m_registry.get<JournalService>();
    // The values go in by position, so a reordering of the struct's members has to be followed
    // here.
    RecordedSessionsModel::Services services{
        m_services.showFile, m_services.documentsFolder, journal.currentFile, {}};
    if (m_registry.isRegistered<PreferencesStore>()) {
        // The store is asked again on each call, so click values saved after the model was made
        // are included.
        services.clickValues = [&preferences = m_registry.get<PreferencesStore>()] {
            return storedClickValues(preferences);
        };
    }
    RecordedSessions* service =
        m_registry.isRegistered<RecordedSessions>() ? &m_registry.get<RecordedSessions>() : nullptr;
    auto* model = new RecordedSessionsModel(service, m_registry.get<TargetCatalogue>(), m_texts,
                                            *m_notifications, std::move(services), sheet);
    QJSEngine::setObjectOwnership(model, QJSEngine::CppOwnership);
    return model;
}

QString AppModel::unsavedMark() const {
    // An empty string stands for the normal state, in which results are being saved.
    return m_journalHealth.saving ? QString() : tr("Not saved");
}

QString AppModel::unsavedText() const {
    return m_journalHealth.saving
               ? QString()
               : tr("Results are not being saved: %1").arg(m_journalHealth.reason);
}

qreal AppModel::sheetWidth(qreal windowWidth) {
    return SheetMetrics::width(windowWidth);
}

qreal AppModel::sheetHeightLimit(qreal windowHeight, qreal maximum) {
    // A negative maximum means that none was given, so -1 takes the limit from the window height
    // alone, while 0 or 400 is passed on as a real maximum.
    return maximum < 0 ? SheetMetrics::heightLimit(windowHeight)
                       : SheetMetrics::heightLimit(windowHeight, maximum);
}

qreal AppModel::listSheetHeight(int rows, qreal windowHeight) {
    return SheetMetrics::listSheetHeight(rows, windowHeight);
}

HeaderLayout AppModel::headerLayout(qreal pageWidth, qreal panelWidth, qreal labelWidth,
                                    qreal titleWidth, qreal markWidth) {
    return HeaderLayout::place(pageWidth, panelWidth, labelWidth, titleWidth, markWidth);
}

}  // namespace tavik
