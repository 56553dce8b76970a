#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include "core/service_registry.h"

namespace tavik {

// Where start-up finds what it loads; the defaults are the program's own.
struct StartupOptions {
    QString cataloguePath = QStringLiteral(":/assets/targets/targets.json");
    // Empty: the platform's native per-user preferences store.
    QString preferencesFile;
};

// Builds every service in the fixed order and registers it. A failure of any
// step before the screens stops start-up and reaches the caller.
QCoro::Task<void> startUp(ServiceRegistry& registry, StartupOptions options = {});

// One line per registered role and what it holds, for the console report.
[[nodiscard]] QStringList describeServices(ServiceRegistry& registry);

}  // namespace tavik
