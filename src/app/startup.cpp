#include "app/startup.h"

#include "app/platform/platform_services.h"

#include <memory>

#include "core/app_diagnostics.h"
#include "core/logging.h"
#include "core/state_holder.h"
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

}  // namespace

QCoro::Task<void> startUp(ServiceRegistry& registry, StartupOptions options) {
    // Each step completes before the next begins; the numbering follows the
    // fixed start-up order, and later services join at their places.

    // The platform's services (keep-awake, documents folder, file manager) live for the run.
    registry.registerSingleton<PlatformServices>(
        std::shared_ptr<PlatformServices>(createPlatformServices()));

    // Preferences: every stored key is in the cache once the store exists.
    registry.registerSingleton<PreferencesStore>(buildPreferences(options));

    registry.registerSingleton<AppDiagnostics>(std::make_shared<AppDiagnostics>());

    auto& preferences = registry.get<PreferencesStore>();
    registry.registerSingleton<ThemeStore>(std::make_shared<ThemeStore>(preferences));
    registry.registerSingleton<LocaleStore>(std::make_shared<LocaleStore>(preferences));
    registry.registerSingleton<SettingsHolder>(
        std::make_shared<SettingsHolder>(registry.get<ThemeStore>(), registry.get<LocaleStore>()));

    // The catalogue must load completely; a bad file stops start-up.
    auto catalogue =
        std::make_shared<TargetCatalogue>(co_await TargetCatalogue::load(options.cataloguePath));
    registry.registerSingleton<TargetCatalogue>(catalogue);
    registry.registerSingleton<DisplaySettingsStore>(
        std::make_shared<DisplaySettingsStore>(preferences, catalogue->targets()));
    registry.registerLazySingleton<DisplaySettingsHolder>([&registry] {
        return std::make_shared<DisplaySettingsHolder>(registry.get<DisplaySettingsStore>());
    });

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
    if (registry.isRegistered<SettingsHolder>()) {
        const auto& state = registry.get<SettingsHolder>().state();
        lines << QStringLiteral("theme: %1, language: %2")
                     .arg(themeTypeName(state.theme.type), localeCode(state.locale));
    }
    if (registry.isRegistered<TargetCatalogue>()) {
        const auto& targets = registry.get<TargetCatalogue>().targets();
        lines << QStringLiteral("target catalogue: %1 targets").arg(targets.size());
        for (const auto& target : targets) {
            lines << QStringLiteral("  %1  %2").arg(target->uuid, target->name);
        }
    }
    return lines;
}

}  // namespace tavik
