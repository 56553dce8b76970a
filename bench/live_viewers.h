#pragma once

// Viewers of the live view for the benchmarks: WebSocket clients of the program's live-view
// server on loopback, all on a thread of their own, as browsers on other machines are. Each one
// keeps when each shot reached it and checks what the page relies on: the first message is a
// snapshot, "seq" goes up by one with every message, and every shot comes once and in order.
// A shot may come as a "shot" message or in a snapshot (the first shot of a new series comes in
// the snapshot of that series); a snapshot whose series in focus holds no shot yet (a match just
// started) starts the numbering again.
//
// And what the benchmarks' event loop needs to wait for them: a wait that sleeps until an event
// comes, so that the program's sockets are served at once, and that the viewers' thread wakes.

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "target_thread.h"

namespace tavik::bench {

// Runs the calling thread's event loop until done() holds or the timeout passes; false on the
// timeout. The loop sleeps until an event comes rather than polling, so that the program's
// sockets are served as soon as they are readable; a thread that changes what done() reads must
// wake the loop (LiveViewers does).
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QTimer tick;  // wakes the loop to look at the deadline
    tick.start(50);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A port that nothing listens on now, on any address: for a live view that starts from the
// preferences, which take no port 0. Only probed, so another program could take it first; the
// live view's start then fails and the benchmark says so.
inline quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 0) ? probe.serverPort() : 0;
}

// The viewers' address of the live view that the program shows as `address`
// ("http://<range address>:<port>/?t=<token>"): its WebSocket, on loopback.
inline QUrl loopbackLiveUrl(const QString& address) {
    const QUrl shown(address);
    QUrl live;
    live.setScheme(QStringLiteral("ws"));
    live.setHost(QHostAddress(QHostAddress::LocalHost).toString());
    live.setPort(shown.port());
    live.setPath(QStringLiteral("/live"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("t"), QUrlQuery(shown).queryItemValue(QStringLiteral("t")));
    live.setQuery(query);
    return live;
}

// Ends the benchmark's run as failed, saying why.
inline void failRun(benchmark::State& state, const QString& why) {
    state.SkipWithError(why.toUtf8().constData());
}

// When one shot, by its number, reached one viewer (nowNs()).
struct ViewerReceipt {
    std::int64_t shot = 0;
    std::int64_t atNs = 0;
};

class LiveViewers : public QThread {
public:
    // Made on the thread whose event loop waits for them, which they wake.
    LiveViewers(QUrl live, int count)
        : m_live(std::move(live)),
          m_count(count),
          m_waiting(QAbstractEventDispatcher::instance(QThread::currentThread())) {}

    ~LiveViewers() override { stop(); }

    LiveViewers(const LiveViewers&) = delete;
    LiveViewers& operator=(const LiveViewers&) = delete;

    // Starts the thread, which opens every viewer's WebSocket; returns at once.
    void open() { start(); }

    // While the thread runs, read from any thread.
    [[nodiscard]] int count() const { return m_count; }
    // The viewers that have their snapshot.
    [[nodiscard]] int ready() const { return m_ready.load(); }
    // Shots received, summed over the viewers.
    [[nodiscard]] std::int64_t shotsReceived() const { return m_received.load(); }
    // Viewers that saw something wrong, or were closed.
    [[nodiscard]] int faulty() const { return m_faulty.load(); }

    // Closes the viewers and ends the thread; the results below are complete from then on.
    void stop() {
        if (isRunning()) {
            quit();
            wait();
        }
    }

    // After stop(): each viewer's shots, in the order they came.
    [[nodiscard]] const std::vector<std::vector<ViewerReceipt>>& receipts() const {
        return m_receipts;
    }
    // After stop(): what went wrong first, one line per faulty viewer.
    [[nodiscard]] const QStringList& faults() const { return m_faults; }

protected:
    void run() override {
        std::vector<std::unique_ptr<Viewer>> viewers;
        for (int i = 0; i < m_count; ++i) {
            auto viewer = std::make_unique<Viewer>();
            Viewer* v = viewer.get();
            QObject::connect(&v->socket, &QWebSocket::textMessageReceived, &v->socket,
                             [this, v](const QString& text) { take(*v, text); });
            QObject::connect(&v->socket, &QWebSocket::disconnected, &v->socket, [this, v] {
                if (!v->closing) {
                    fail(*v,
                         QStringLiteral("closed by the server: %1").arg(v->socket.closeReason()));
                }
            });
            QObject::connect(&v->socket,
                             qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                             &v->socket, [this, v] {
                                 if (!v->closing) {
                                     fail(*v, v->socket.errorString());
                                 }
                             });
            v->socket.open(m_live);
            viewers.push_back(std::move(viewer));
        }
        // The page pings every 4 s; the server closes a viewer that sends nothing for 10 s.
        QTimer ping;
        QObject::connect(&ping, &QTimer::timeout, &ping, [&viewers] {
            for (const auto& viewer : viewers) {
                if (viewer->socket.state() == QAbstractSocket::ConnectedState) {
                    viewer->socket.sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
                }
            }
        });
        ping.start(4000);

        exec();

        for (std::size_t i = 0; i < viewers.size(); ++i) {
            Viewer& viewer = *viewers[i];
            viewer.closing = true;
            viewer.socket.abort();
            if (!viewer.fault.isEmpty()) {
                m_faults << QStringLiteral("viewer %1: %2").arg(i + 1).arg(viewer.fault);
            }
            m_receipts.push_back(std::move(viewer.receipts));
        }
    }

private:
    struct Viewer {
        QWebSocket socket;
        std::int64_t seq = 0;
        // The number of the last shot received; none before the snapshot.
        std::optional<std::int64_t> lastShot;
        std::vector<ViewerReceipt> receipts;
        QString fault;
        bool closing = false;
    };

    // The number of the last shot of the series in focus of a snapshot; 0 when it has none.
    static std::int64_t lastShotOf(const nlohmann::json& snapshot) {
        const auto series = snapshot.find("series");
        if (series == snapshot.end() || !series->is_object()) {
            return 0;
        }
        const nlohmann::json& shots = series->value("shots", nlohmann::json::array());
        return shots.empty() ? 0 : shots.back().value("n", std::int64_t{0});
    }

    void take(Viewer& viewer, const QString& text) {
        const std::int64_t at = nowNs();
        if (!viewer.fault.isEmpty()) {
            return;
        }
        const nlohmann::json message = nlohmann::json::parse(text.toStdString(), nullptr, false);
        // The answer to a ping is the one message without a number.
        if (message.is_object() && message.size() == 1 && message.value("type", "") == "pong") {
            return;
        }
        if (!message.is_object() || !message.contains("seq") || !message["seq"].is_number()) {
            fail(viewer, QStringLiteral("a message without seq: %1").arg(text.left(80)));
            return;
        }
        const auto seq = message["seq"].get<std::int64_t>();
        if (seq != viewer.seq + 1) {
            fail(viewer, QStringLiteral("seq %1 after %2").arg(seq).arg(viewer.seq));
            return;
        }
        viewer.seq = seq;
        const std::string type = message.value("type", std::string());
        if (!viewer.lastShot) {
            if (type != "snapshot") {
                fail(viewer, QStringLiteral("the first message is a %1").arg(type.c_str()));
                return;
            }
            viewer.lastShot = lastShotOf(message);
            ++m_ready;
            m_waiting->wakeUp();
            return;
        }
        std::int64_t shot = 0;
        if (type == "shot") {
            shot = message["shot"].value("n", std::int64_t{0});
        } else if (type == "snapshot") {
            shot = lastShotOf(message);
            if (shot == 0) {
                viewer.lastShot = 0;  // a series just opened: its numbering starts again
                return;
            }
            if (shot == *viewer.lastShot) {
                return;  // something else changed
            }
        } else {
            fail(viewer, QStringLiteral("a message of type \"%1\"").arg(type.c_str()));
            return;
        }
        if (shot != *viewer.lastShot + 1) {
            fail(viewer, QStringLiteral("shot %1 after shot %2 (%3)")
                             .arg(shot)
                             .arg(*viewer.lastShot)
                             .arg(shot <= *viewer.lastShot ? QStringLiteral("again or out of order")
                                                           : QStringLiteral("one missed")));
            return;
        }
        viewer.lastShot = shot;
        viewer.receipts.push_back(ViewerReceipt{shot, at});
        ++m_received;
        m_waiting->wakeUp();
    }

    void fail(Viewer& viewer, const QString& what) {
        if (viewer.fault.isEmpty()) {
            viewer.fault = what;
            ++m_faulty;
            m_waiting->wakeUp();
        }
    }

    const QUrl m_live;
    const int m_count;
    QAbstractEventDispatcher* const m_waiting;
    std::atomic<int> m_ready{0};
    std::atomic<std::int64_t> m_received{0};
    std::atomic<int> m_faulty{0};
    std::vector<std::vector<ViewerReceipt>> m_receipts;
    QStringList m_faults;
};

}  // namespace tavik::bench
