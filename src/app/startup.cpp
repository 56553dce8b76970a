#include "app/startup.h"

#include "app/platform/platform_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <optional>

#include "core/app_diagnostics.h"
#include "core/background_work.h"
#include "core/logging.h"
#include "core/state_holder.h"
#include "devices/blink_connection.h"
#include "devices/device_connection_holder.h"
#include "devices/device_list_holder.h"
#include "devices/device_manager.h"
#include "discovery/discovery_aggregator.h"
#include "discovery/lane_server_discovery_source.h"
#include "discovery/udp_search_discovery_source.h"
#include "liveview/live_view_server.h"
#include "protocol/access_level.h"
#include "results/journal_service.h"
#include "results/journal_store.h"
#include "results/journal_writer.h"
#include "results/recorded_sessions.h"
#include "results/session_recorder.h"
#include "session/session_controller.h"
#include "session/session_holder.h"
#include "settings/display_settings_holder.h"
#include "settings/display_settings_store.h"
#include "settings/locale_store.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "settings/settings_holder.h"
#include "settings/theme_store.h"
#include "targets/catalogue.h"

namespace tavik {

namespace {

TraceHolderObserver g_traceObserver;

std::shared_ptr<PreferencesStore> buildPreferences(const StartupOptions& options) {
    if (options.preferencesFile.isEmpty()) {
        return std::make_shared<PreferencesStore>();
    }
    return std::make_shared<PreferencesStore>(options.preferencesFile);
}

// The discovery sources and their browser live exactly as long as the aggregator over them:
// the registry holds the aggregator through this bundle. Members go in reverse order, the
// aggregator first.
struct DiscoveryServices {
    std::unique_ptr<MdnsBrowser> browser;
    std::unique_ptr<LaneServerDiscoverySource> laneServers;
    std::unique_ptr<UdpSearchDiscoverySource> targets;
    std::unique_ptr<DiscoveryAggregator> aggregator;
};

std::shared_ptr<DiscoveryAggregator> buildDiscovery(const StartupOptions& options,
                                                    AppDiagnostics& diagnostics) {
    auto services = std::make_shared<DiscoveryServices>();
    MdnsBrowserConfig mdns;
    mdns.interfaces = options.mdnsInterfaces;
    services->browser = std::make_unique<MdnsBrowser>(std::move(mdns));
    services->laneServers = std::make_unique<LaneServerDiscoverySource>(
        *services->browser, QStringList{kLaneServerServiceType});

    UdpSearchConfig search;
    search.sockets.supportedProducts = {kProductEt};
    search.sockets.interfaces = options.searchInterfaces;
    search.sockets.destination = options.searchDestination;
    search.sockets.destinationPort = options.searchPort;
    services->targets = std::make_unique<UdpSearchDiscoverySource>(std::move(search));

    std::vector<DiscoverySource*> sources{services->laneServers.get(), services->targets.get()};
    sources.insert(sources.end(), options.extraDiscoverySources.begin(),
                   options.extraDiscoverySources.end());
    services->aggregator = std::make_unique<DiscoveryAggregator>(
        std::move(sources), makeBlinkDeviceFactory(&diagnostics));
    DiscoveryAggregator* aggregator = services->aggregator.get();
    return std::shared_ptr<DiscoveryAggregator>(std::move(services), aggregator);
}

// The session holder and the journal that follows it live together: the registry holds the
// holder through this bundle. Members go in reverse order: the recorder ends the open session,
// then the writer writes what is queued and stops.
struct SessionServices {
    std::unique_ptr<JournalWriter> journal;
    std::unique_ptr<SessionHolder> holder;
    std::unique_ptr<SessionRecorder> recorder;
    Subscription device;
};

std::shared_ptr<SessionHolder> buildSessionHolder(ServiceRegistry& registry,
                                                  const std::shared_ptr<JournalService>& journal) {
    auto services = std::make_shared<SessionServices>();
    services->holder = std::make_unique<SessionHolder>(registry.get<SessionController>());
    if (journal->folder) {
        // The writer tells its health from its own thread; the window hears it on its own.
        std::weak_ptr<JournalService> told = journal;
        services->journal =
            std::make_unique<JournalWriter>(*journal->folder, [told](const JournalHealth& health) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [told, health] {
                        if (const auto alive = told.lock()) {
                            alive->health.set(health);
                        }
                    },
                    Qt::QueuedConnection);
            });
        DeviceManager* devices = &registry.get<DeviceManager>();
        const auto deviceName = [devices] {
            const auto& current = devices->currentInfo().value();
            return current ? nameOf(*current) : QString();
        };
        services->recorder = std::make_unique<SessionRecorder>(*services->journal, deviceName);
        if (journal->continuation) {
            services->recorder->resume(journal->continuation->state, journal->continuation->file,
                                       journal->continuation->device);
        }
        services->recorder->follow(*services->holder);
        SessionRecorder* recorder = services->recorder.get();
        services->device =
            devices->currentInfo().observe([recorder](const std::optional<TavikDeviceInfo>& info) {
                recorder->setDevice(info ? nameOf(*info) : QString());
            });
        // The recorded-session list must not delete the file being written.
        std::weak_ptr<SessionServices> weak = services;
        journal->currentFile = [weak] {
            const auto alive = weak.lock();
            return alive && alive->journal ? alive->journal->currentFile() : QString();
        };
    }
    SessionHolder* holder = services->holder.get();
    return std::shared_ptr<SessionHolder>(std::move(services), holder);
}

// The newest recorded session when the program stopped in it without ending it less than an
// hour ago, rebuilt on the catalogue. Reads one file, off the user-interface thread.
QCoro::Task<std::optional<SessionContinuation>> findContinuation(
    QString folder, std::shared_ptr<const TargetCatalogue> catalogue) {
    return runInBackground(nullptr, [folder, catalogue]() -> std::optional<SessionContinuation> {
        try {
            constexpr qint64 kHourMs = 60LL * 60 * 1000;
            auto interrupted = interruptedSession(folder, QDateTime::currentDateTime(), kHourMs);
            if (!interrupted) {
                return std::nullopt;
            }
            auto state = rebuildSession(interrupted->session, *catalogue);
            if (!state) {
                return std::nullopt;
            }
            JournalFile& file = interrupted->file;
            return SessionContinuation{
                std::move(*state),
                JournalResume{file.path, file.lastHash, file.completeBytes, std::move(file.events)},
                interrupted->session.start.device, interrupted->lastWrite,
                interrupted->session.shotCount()};
        } catch (const std::exception& error) {
            qCWarning(lcApp).noquote()
                << "The interrupted session is not looked for:" << error.what();
            return std::nullopt;
        }
    });
}

}  // namespace

LiveViewServerFactory programLiveViewServer() {
    return [] { return std::make_unique<LiveViewServerEndpoint<LiveViewServer>>(); };
}

StartupOptions quietStartupOptions(const QString& preferencesFile) {
    StartupOptions options;
    options.preferencesFile = preferencesFile;
    options.mdnsInterfaces = [] { return QList<QNetworkInterface>{}; };
    options.searchInterfaces = [] { return QList<SearchInterface>{}; };
    options.searchDestination = QHostAddress(QHostAddress::LocalHost);
    // Never the user's own journal: without a preferences file there is no journal.
    options.journalFolder =
        preferencesFile.isEmpty()
            ? std::nullopt
            : std::optional(
                  QFileInfo(preferencesFile).absoluteDir().filePath(QStringLiteral("journal")));
    return options;
}

QCoro::Task<void> startUp(ServiceRegistry& registry, StartupOptions options) {
    // Each step completes before the next begins, in the program's fixed order.

    // Said once, so that a build for a range that kept the development key is noticed before
    // every target refuses the handshake. The key itself is never written anywhere.
    if (buildUsesDevelopmentKey()) {
        qCWarning(lcApp).noquote()
            << "This build uses the development access-level key: real targets will refuse it";
    }

    // The platform's services (keep-awake, documents folder, file manager) live for the run.
    registry.registerSingleton<PlatformServices>(
        std::shared_ptr<PlatformServices>(createPlatformServices()));

    // Preferences: every stored key is in the cache once the store exists.
    registry.registerSingleton<PreferencesStore>(buildPreferences(options));

    registry.registerSingleton<AppDiagnostics>(std::make_shared<AppDiagnostics>());
    auto& diagnostics = registry.get<AppDiagnostics>();

    // Lane servers first, then targets: the order of the merged device list.
    registry.registerSingleton<DiscoveryAggregator>(buildDiscovery(options, diagnostics));
    registry.registerSingleton<SearchNetworks>(
        std::make_shared<SearchNetworks>(SearchNetworks{options.searchInterfaces}));

    auto& preferences = registry.get<PreferencesStore>();
    registry.registerSingleton<ThemeStore>(std::make_shared<ThemeStore>(preferences));
    registry.registerSingleton<LocaleStore>(std::make_shared<LocaleStore>(preferences));
    registry.registerSingleton<SettingsHolder>(
        std::make_shared<SettingsHolder>(registry.get<ThemeStore>(), registry.get<LocaleStore>()));

    registry.registerSingleton<DeviceManager>(std::make_shared<DeviceManager>(
        preferences, registry.get<DiscoveryAggregator>(), &diagnostics));

    // The catalogue must load completely; a bad file stops start-up.
    TargetCatalogue loaded = co_await TargetCatalogue::load(options.cataloguePath);
    auto catalogue = std::make_shared<TargetCatalogue>(std::move(loaded));
    registry.registerSingleton<TargetCatalogue>(catalogue);
    registry.registerSingleton<DisplaySettingsStore>(
        std::make_shared<DisplaySettingsStore>(preferences, catalogue->targets()));
    registry.registerLazySingleton<DisplaySettingsHolder>([&registry] {
        return std::make_shared<DisplaySettingsHolder>(registry.get<DisplaySettingsStore>());
    });

    // The controller subscribes to the device shots and control events at once.
    registry.registerSingleton<SessionController>(std::make_shared<SessionController>(
        registry.get<DeviceManager>(), preferences, *catalogue, diagnostics));
    // The session journal follows the holder from the moment the screens first ask for it.
    // The recorded-session list reads the journal from the same folder. A session that a crash
    // interrupted less than an hour ago goes on as the first session of this run.
    auto journal = std::make_shared<JournalService>();
    journal->folder = options.journalFolder && options.journalFolder->isEmpty()
                          ? std::optional(defaultJournalFolder())
                          : options.journalFolder;
    if (journal->folder) {
        // Named values: GCC 12 destroys a temporary made inside a co_await expression twice.
        const QString folder = *journal->folder;
        const std::shared_ptr<const TargetCatalogue> faces = catalogue;
        auto found = findContinuation(folder, faces);
        journal->continuation = co_await found;
        if (journal->continuation) {
            registry.get<SessionController>().offerContinuation(journal->continuation->state);
        }
    }
    registry.registerSingleton<JournalService>(journal);
    if (journal->folder) {
        registry.registerLazySingleton<RecordedSessions>([folder = *journal->folder, catalogue] {
            return std::make_shared<RecordedSessions>(folder, *catalogue);
        });
    }
    registry.registerLazySingleton<SessionHolder>(
        [&registry, journal] { return buildSessionHolder(registry, journal); });

    registry.registerLazySingleton<DeviceConnectionHolder>([&registry] {
        return std::make_shared<DeviceConnectionHolder>(registry.get<DeviceManager>(),
                                                        registry.get<SessionController>());
    });
    registry.registerLazySingleton<DeviceListHolder>([&registry] {
        return std::make_shared<DeviceListHolder>(registry.get<DiscoveryAggregator>());
    });

    if (options.liveViewServer) {
        registry.registerSingleton<LiveViewServers>(
            std::make_shared<LiveViewServers>(LiveViewServers{options.liveViewServer}));
    }

    // The last device: whatever goes wrong, start-up goes on without a current device. The
    // look-up it starts may still wait for the device after start-up has finished.
    try {
        registry.get<DeviceManager>().restoreLastDevice();
    } catch (const std::exception& failure) {
        qCInfo(lcApp).noquote() << "The last device is not restored: " +
                                       QString::fromUtf8(failure.what());
    }

    // Keep the display on while the program runs; the system releases it at exit.
    co_await registry.get<PlatformServices>().keepAwake();

    // Holders built from here on report their events and changes to the trace.
    HolderObserver::install(&g_traceObserver);
}

QStringList describeServices(ServiceRegistry& registry) {
    QStringList lines;
    if (registry.isRegistered<PreferencesStore>()) {
        lines << QStringLiteral("preferences: %1").arg(registry.get<PreferencesStore>().location());
    }
    if (registry.isRegistered<AppDiagnostics>()) {
        lines << QStringLiteral("version: %1").arg(registry.get<AppDiagnostics>().versionText());
    }
    if (registry.isRegistered<DiscoveryAggregator>()) {
        auto& discovery = registry.get<DiscoveryAggregator>();
        lines << QStringLiteral("discovery: lane servers %1, targets by search; %2, %3 listed")
                     .arg(kLaneServerServiceType, discovery.isRunning() ? QStringLiteral("running")
                                                                        : QStringLiteral("stopped"))
                     .arg(discovery.deviceList().value().size());
    }
    if (registry.isRegistered<SettingsHolder>()) {
        const auto& state = registry.get<SettingsHolder>().state();
        lines << QStringLiteral("theme: %1, language: %2")
                     .arg(themeTypeName(state.theme.type), localeCode(state.locale));
    }
    if (registry.isRegistered<DeviceManager>()) {
        auto& devices = registry.get<DeviceManager>();
        const auto& current = devices.currentInfo().value();
        lines << (current ? QStringLiteral("device: %1, %2%3")
                                .arg(nameOf(*current), deviceStatusText(devices.status().value()),
                                     devices.isLookingUp() ? QStringLiteral(", looking it up")
                                                           : QString())
                          : QStringLiteral("device: none"));
    }
    if (registry.isRegistered<TargetCatalogue>()) {
        const auto& targets = registry.get<TargetCatalogue>().targets();
        lines << QStringLiteral("target catalogue: %1 targets").arg(targets.size());
        for (const auto& target : targets) {
            lines << QStringLiteral("  %1  %2").arg(target->uuid, target->name);
        }
    }
    if (registry.isRegistered<SessionController>()) {
        const auto& state = registry.get<SessionController>().state();
        lines << (state ? QStringLiteral("session: %1, %2 shots")
                              .arg(state->session.target->name)
                              .arg(state->session.shots.size())
                        : QStringLiteral("session: none yet"));
    }
    QStringList lazy;
    const auto note = [&lazy](const char* name, bool built) {
        lazy << QStringLiteral("%1 %2").arg(
            QLatin1String(name), built ? QStringLiteral("built") : QStringLiteral("not built yet"));
    };
    if (registry.isRegistered<DeviceListHolder>()) {
        note("DisplaySettingsHolder", registry.isBuilt<DisplaySettingsHolder>());
        note("SessionHolder", registry.isBuilt<SessionHolder>());
        note("DeviceConnectionHolder", registry.isBuilt<DeviceConnectionHolder>());
        note("DeviceListHolder", registry.isBuilt<DeviceListHolder>());
        lines << QStringLiteral("holders: ") + lazy.join(QStringLiteral(", "));
    }
    return lines;
}

}  // namespace tavik
