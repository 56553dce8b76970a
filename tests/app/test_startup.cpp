#include <qcoro/qcorotask.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup.h"
#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "settings/display_settings_holder.h"
#include "settings/preferences_store.h"
#include "settings/settings_holder.h"
#include "settings/theme_store.h"
#include "targets/catalogue.h"

using namespace tavik;

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registersServicesInOrder() {
        QTemporaryDir dir;
        ServiceRegistry registry;
        StartupOptions options;
        options.preferencesFile = dir.filePath(QStringLiteral("prefs.ini"));
        QCoro::waitFor(startUp(registry, options));

        QVERIFY(registry.isRegistered<PreferencesStore>());
        QVERIFY(registry.isRegistered<AppDiagnostics>());
        QCOMPARE(registry.get<AppDiagnostics>().versionText(), QStringLiteral("26.3.0"));
        // First start: dark theme, the shipped catalogue with the air rifle first.
        QCOMPARE(registry.get<SettingsHolder>().state().theme.type, TavikThemeType::dark);
        const auto& targets = registry.get<TargetCatalogue>().targets();
        QVERIFY(targets.size() >= 7);
        QVERIFY(targets.front()->name.contains(QStringLiteral("Air Rifle"), Qt::CaseInsensitive));

        // The preferences come before the diagnostics, the catalogue before the display settings.
        const auto& order = registry.order();
        auto position = [&](std::type_index role) {
            return std::find(order.begin(), order.end(), role) - order.begin();
        };
        QVERIFY(position(typeid(PreferencesStore)) < position(typeid(AppDiagnostics)));
        QVERIFY(position(typeid(ThemeStore)) < position(typeid(SettingsHolder)));
        QVERIFY(position(typeid(TargetCatalogue)) < position(typeid(DisplaySettingsHolder)));

        // Lazy holders wait for their first look-up.
        QVERIFY(!registry.isBuilt<DisplaySettingsHolder>());
        const auto& display = registry.get<DisplaySettingsHolder>();
        QVERIFY(registry.isBuilt<DisplaySettingsHolder>());
        QCOMPARE(display.state().targets->size(), targets.size());
        // Nothing was written on a first start.
        QVERIFY(!QFile::exists(options.preferencesFile));
    }

    void aCatalogueThatDoesNotLoadStopsStartUp() {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("targets.json"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version": 2, "targets": []})");
        file.close();

        ServiceRegistry registry;
        StartupOptions options;
        options.preferencesFile = dir.filePath(QStringLiteral("prefs.ini"));
        options.cataloguePath = bad;
        // waitFor does not pass a failure on: catch it inside the awaited task.
        auto attempt = [](ServiceRegistry& r, StartupOptions o) -> QCoro::Task<QString> {
            try {
                co_await startUp(r, o);
            } catch (const Failure& failure) {
                co_return failure.text();
            }
            co_return QString();
        };
        const QString message = QCoro::waitFor(attempt(registry, options));
        QCOMPARE(message, QStringLiteral("Unknown targets.json version: 2"));
        QVERIFY(!registry.isRegistered<TargetCatalogue>());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
