/*
 * Runs the live view as one unit that is either on or off: a server from the injected factory and
 * a feed that writes into it. Holding a server is what counts as being on, so switching, restoring
 * and moving to another port all go through the same start and stop pair. Preferences are read
 * directly but written by coroutines that nobody awaits, and each access first asks whether a
 * store is registered, so the service also works without one.
 */
#include "liveview/live_view_service.h"

#include <QUrl>

#include "core/logging.h"
#include "liveview/live_view_feed.h"
#include "liveview/live_view_request.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "ui/holder_providers.h"

namespace tavik {

namespace {

// A preference written in the background: a failed write keeps the value for this run, which
// is all the live view needs.
QCoro::Task<void> store(PreferencesStore& preferences, QString key, QString value) {
    // The callers drop the returned task, so a failed write has to be caught here. The key and
    // value are taken by value to live on in the coroutine after the caller returns; preferences
    // is a reference and must outlive the write.
    try {
        co_await preferences.setString(std::move(key), std::move(value));
    } catch (const PreferencesWriteFailure& failure) {
        qCWarning(lcSettings).noquote()
            << "The live view's setting is kept for this run only: " << failure.what();
    }
}

}  // namespace

QHostAddress rangeNetworkAddress(const QList<QNetworkInterface>& interfaces) {
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        // The order of the list decides between several candidates. An interface with only IPv6
        // addresses yields nothing, and the search goes on with the next one.
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress& address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
                return address;
            }
        }
    }
    return QHostAddress(QHostAddress::LocalHost);
}

QString liveViewAddress(const QHostAddress& host, quint16 port, const QString& token) {
    return QStringLiteral("http://%1:%2/?t=%3").arg(host.toString()).arg(port).arg(token);
}

std::optional<quint16> parsePort(const QString& text) {
    bool ok = false;
    // Parsed into a type wider than the result, so that 65536 is seen and refused instead of
    // wrapping to 0. " 8080 " gives 8080; an empty text, "0" and "-1" give nothing.
    const uint value = text.trimmed().toUInt(&ok, 10);
    if (!ok || value < 1 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<quint16>(value);
}

// Loads the port only; the server waits for restore or switchOn. A stored port that parsePort
// refuses falls back to the default.
LiveViewService::LiveViewService(ServiceRegistry& registry, AppTexts& texts,
                                 LiveViewServerFactory make, QObject* parent)
    : QObject(parent),
      m_registry(registry),
      m_texts(texts),
      m_make(std::move(make)),
      m_token(newLiveViewToken()) {
    if (m_registry.isRegistered<PreferencesStore>()) {
        const auto& preferences = m_registry.get<PreferencesStore>();
        if (const auto stored = preferences.getString(PreferenceKeys::liveViewPort)) {
            m_port = parsePort(*stored).value_or(kDefaultLiveViewPort);
        }
    }
}

// The feed goes before the server it feeds.
LiveViewService::~LiveViewService() {
    stop();
}

void LiveViewService::restore() {
    if (!m_registry.isRegistered<PreferencesStore>()) {
        return;
    }
    const auto stored =
        m_registry.get<PreferencesStore>().getString(PreferenceKeys::liveViewEnabled);
    // A missing preference compares unequal to "true". Unlike switchOn, this does not write the
    // outcome back: after a failed start the stored "true" remains, and the next run tries again.
    if (stored == QStringLiteral("true") && !isOn()) {
        start();
        Q_EMIT changed();
    }
}

void LiveViewService::switchOn() {
    if (!isOn()) {
        start();
        // Stores the outcome, not the wish: a failed start writes "false".
        remember(isOn());
    }
    Q_EMIT changed();
}

void LiveViewService::switchOff() {
    stop();
    m_failure.clear();
    remember(false);
    Q_EMIT changed();
}

void LiveViewService::setPort(quint16 port) {
    if (port == m_port) {
        return;
    }
    // Set before the restart below, because start reads m_port.
    m_port = port;
    if (m_registry.isRegistered<PreferencesStore>()) {
        store(m_registry.get<PreferencesStore>(), PreferenceKeys::liveViewPort,
              QString::number(port));
    }
    // The old server is gone before the new port is tried. If that port can't be opened, the live
    // view ends up off, with the reason in m_failure, "false" remembered and the new port kept.
    if (isOn()) {
        stop();
        start();
        remember(isOn());
    }
    Q_EMIT changed();
}

// Expects that nothing is running; the callers check isOn or call stop first.
void LiveViewService::start() {
    if (!m_make) {
        return;
    }
    std::unique_ptr<LiveViewEndpoint> server = m_make();
    server->useToken(m_token);
    // On failure the local pointer destroys the server and m_server stays null, so isOn remains
    // false.
    if (const std::optional<QString> failure = server->start(m_port)) {
        m_failure = *failure;
        return;
    }
    m_failure.clear();
    m_server = std::move(server);
    // The feed is given the server by reference, so it is made only once m_server owns it.
    m_feed = std::make_unique<LiveViewFeed>(*m_server, m_server->token());
    m_feed->follow(m_texts);
    m_feed->follow(provideDisplaySettingsHolder(m_registry));
    m_feed->follow(provideSessionHolder(m_registry));
    m_feed->follow(provideDeviceConnectionHolder(m_registry));
    // Worked out once per start: a later change of network shows in the address only after the
    // next start.
    m_address = liveViewAddress(rangeNetworkAddress(QNetworkInterface::allInterfaces()),
                                m_server->port(), m_server->token());
}

// Leaves m_failure alone, and changes nothing when already off.
void LiveViewService::stop() {
    m_feed.reset();
    if (m_server) {
        m_server->stop();
        m_server.reset();
    }
    m_address.clear();
}

void LiveViewService::remember(bool on) {
    if (m_registry.isRegistered<PreferencesStore>()) {
        store(m_registry.get<PreferencesStore>(), PreferenceKeys::liveViewEnabled,
              on ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

}  // namespace tavik
