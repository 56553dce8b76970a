#pragma once

#include <qcoro/qcorotask.h>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/service_registry.h"
#include "discovery/discovery_source.h"
#include "discovery/mdns_browser.h"
#include "discovery/search_answer.h"
#include "discovery/search_socket_set.h"
#include "liveview/live_view_sink.h"

namespace tavik {

// The program's live-view server, made when the settings switch the live view on; empty in a
// build without one.
[[nodiscard]] LiveViewServerFactory programLiveViewServer();

// Where start-up finds what it loads and where discovery may send; the defaults are the
// program's own. Tests point discovery at loopback or at interfaces of their own namespaces.
struct StartupOptions {
    QString cataloguePath = QStringLiteral(":/assets/targets/targets.json");
    // Empty: the platform's native per-user preferences store.
    QString preferencesFile;
    // The interfaces the multicast-DNS browse of lane servers joins.
    std::function<QList<QNetworkInterface>()> mdnsInterfaces = hostMulticastInterfaces;
    // The interfaces the target search sends from, and where its requests go.
    SearchInterfaceLister searchInterfaces = hostSearchInterfaces;
    QHostAddress searchDestination{QHostAddress::Broadcast};
    quint16 searchPort = kSearchPort;
    // Further lists merged after the lane servers and the targets found on the network (the
    // caller keeps them alive while the program runs): devices that tests make up.
    std::vector<DiscoverySource*> extraDiscoverySources;
    // Where the session journal goes: empty for the platform's application-data folder, none
    // for no journal.
    std::optional<QString> journalFolder = QString();
    // Makes the live view's server; empty: the settings offer no live view.
    LiveViewServerFactory liveViewServer = programLiveViewServer();
};

// Start-up that sends nothing on any network (no interface to search or browse on, the search
// aimed at loopback) and keeps its preferences in the given file and its session journal in the
// folder "journal" beside it (no journal without a file): for tests and measurements.
[[nodiscard]] StartupOptions quietStartupOptions(const QString& preferencesFile);

// Builds every service in the fixed order and registers it: preferences, diagnostics,
// discovery, theme, language and settings, device manager, target catalogue and display
// settings, session controller, the lazy holders; then restores the last device and keeps
// the display awake. A failure of any step but the restore stops start-up and reaches the
// caller. Callers in a coroutine pass a named value: GCC 12 destroys a temporary made inside
// a co_await expression twice.
QCoro::Task<void> startUp(ServiceRegistry& registry, StartupOptions options);

// One line per registered role and what it holds, for the console report.
[[nodiscard]] QStringList describeServices(ServiceRegistry& registry);

}  // namespace tavik
