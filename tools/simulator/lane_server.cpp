/*
 * Simulates a lane server over TCP with JSON commands. Incoming bytes gather per connection and
 * are cut at carriage returns; handleLine() runs each command, answer() applies any fault a test
 * has asked for, and write() sends the bytes whole or in timed chunks. Register ties a connection
 * to one lane, and sendToLane() reaches the connections tied to it. Timers for shots and delayed
 * actions hang under one holder object, m_schedules, so that cancelSchedules() can end them
 * together.
 */
#include "simulator/lane_server.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace tavik::sim {

// Starts at info level, so the debug line about listening shows only when a logging rule enables
// it, while the warnings show by default.
Q_LOGGING_CATEGORY(lcLaneSim, "tavik.sim.lane", QtInfoMsg)

namespace {

// Limits the unfinished rest of the input, 65536 bytes, so that a peer sending no carriage return
// cannot make it grow without end.
constexpr qsizetype kMaxCommandBytes = 64 * 1024;

}  // namespace

// One connection to the lane server, with its registration and its queue of
// chunks while writes are cut up.
class LaneServerClient : public QObject {
public:
    LaneServerClient(QTcpSocket* socket, QObject* parent) : QObject(parent), socket(socket) {
        // Makes the socket go with this object, so deleting the client is enough.
        socket->setParent(this);
        // A member may have a parent here: members are destroyed before the QObject base deletes
        // its children, so the timer has left the child list by then.
        chunkTimer.setParent(this);
    }

    QTcpSocket* socket;
    QByteArray input;
    // Empty until Register succeeds; a later Register replaces it, so a connection has one lane at
    // a time.
    std::optional<std::int64_t> lane;
    // Bytes waiting to go out, one entry per timer tick, in the order they were written.
    std::deque<QByteArray> chunks;
    QTimer chunkTimer;
};

LaneServerSimulator::LaneServerSimulator(std::vector<SimLane> lanes, QObject* parent)
    : QObject(parent), m_lanes(std::move(lanes)), m_schedules(new QObject(this)) {
    QObject::connect(&m_server, &QTcpServer::newConnection, this,
                     &LaneServerSimulator::onNewConnection);
}

LaneServerSimulator::~LaneServerSimulator() {
    close();
}

bool LaneServerSimulator::listen(const QHostAddress& address, quint16 port) {
    if (!m_server.listen(address, port)) {
        qCWarning(lcLaneSim).noquote() << "Lane server cannot listen on " + address.toString() +
                                              ":" + QString::number(port) + ": " +
                                              m_server.errorString();
        return false;
    }
    qCDebug(lcLaneSim).noquote() << "Lane server listening on " + address.toString() + ":" +
                                        QString::number(m_server.serverPort());
    return true;
}

void LaneServerSimulator::close() {
    m_server.close();
    cancelSchedules();
    // The list is emptied first and the signals are cut before abort(), which would otherwise run
    // the disconnected handler during the loop. clientDisconnected is therefore not emitted for
    // connections closed here. Deletion is deferred because close() may be called from a slot that
    // is still handling one of these clients.
    for (LaneServerClient* client : std::exchange(m_clients, {})) {
        QObject::disconnect(client->socket, nullptr, this, nullptr);
        client->socket->abort();
        client->deleteLater();
    }
}

void LaneServerSimulator::onNewConnection() {
    // One signal may stand for several waiting connections, so take them until none is left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Turns off the joining of small packets in TCP, which would undo the chunking.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* client = new LaneServerClient(socket, this);
        m_clients.push_back(client);
        QObject::connect(&client->chunkTimer, &QTimer::timeout, client, [client] {
            // The timer stops one tick after the last chunk, not with it. Three chunks with a 10
            // ms gap go out at 10, 20 and 30 ms and the timer stops at 40 ms; bytes written before
            // that still keep the gap.
            if (client->chunks.empty()) {
                client->chunkTimer.stop();
                return;
            }
            client->socket->write(client->chunks.front());
            client->socket->flush();
            client->chunks.pop_front();
        });
        QObject::connect(socket, &QIODevice::readyRead, this, [this, client] {
            client->input.append(client->socket->readAll());
            qsizetype end = 0;
            // TCP keeps no message borders, so one read may bring half a line or several. "A\rB"
            // handles "A\r" and leaves "B" for the next read. The line is taken out of the input
            // before it is handled.
            while ((end = client->input.indexOf('\r')) >= 0) {
                const QByteArray line = client->input.left(end + 1);
                client->input.remove(0, end + 1);
                handleLine(*client, line);
            }
            if (client->input.size() > kMaxCommandBytes) {
                qCWarning(lcLaneSim) << "Lane server drops an overlong command line";
                client->input.clear();
            }
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, this, [this, client] {
            std::erase(m_clients, client);
            // Deferred, since the socket emitting this signal is a child of the client.
            client->deleteLater();
            Q_EMIT clientDisconnected();
        });
        Q_EMIT clientConnected();
    }
}

void LaneServerSimulator::handleLine(LaneServerClient& client, const QByteArray& line) {
    // Recorded and reported before any check, so tests also see lines that are then ignored.
    m_received.push_back(line);
    Q_EMIT lineReceived(line);
    // Leaves out the closing carriage return. With exceptions off, bad or empty text gives a
    // discarded value, which fails the is_object() test below; that test comes first because
    // value() throws on anything but an object.
    const auto message = nlohmann::json::parse(line.constBegin(), line.constEnd() - 1, nullptr,
                                               /*allow_exceptions=*/false);
    if (!message.is_object() || message.value("Type", nlohmann::json()) != "Cmd" ||
        !message.contains("Cmd") || !message["Cmd"].is_string()) {
        qCWarning(lcLaneSim).noquote() << "Lane server ignores " + QString::fromUtf8(line);
        return;
    }
    const QString cmd = QString::fromStdString(message["Cmd"].get<std::string>());
    std::vector<std::int64_t> lanes;
    if (const auto it = message.find("Lanes"); it != message.end() && it->is_array()) {
        for (const auto& lane : *it) {
            // Entries that are not integers are skipped: [1, "2", 3] gives lanes 1 and 3. A
            // missing list gives none.
            if (lane.is_number_integer()) {
                lanes.push_back(lane.get<std::int64_t>());
            }
        }
    }

    if (cmd == QLatin1String("GetLanes")) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SimLane& lane : m_lanes) {
            // No lanes asked for means all of them. Unknown numbers are left out without an error.
            if (lanes.empty() || std::ranges::find(lanes, lane.lane) != lanes.end()) {
                list.push_back(lane.toJson());
            }
        }
        answer(client, cmd, QStringLiteral("Ok"), nlohmann::ordered_json{{"Lanes", list}});
    } else if (cmd == QLatin1String("Register")) {
        // Takes exactly one known lane. A refused Register leaves an earlier registration in
        // place.
        if (lanes.size() != 1 || !findLane(lanes.front())) {
            answer(client, cmd, QStringLiteral("NoSuchLane"));
            return;
        }
        // Set before the signal, so that slots can already send to this lane. Their messages
        // follow the "Ok" unless a fault delays it.
        client.lane = lanes.front();
        answer(client, cmd, QStringLiteral("Ok"));
        Q_EMIT laneRegistered(lanes.front());
    } else if (cmd == QLatin1String("Unregister")) {
        // -1 tells listeners that the client had no lane; the command is answered "Ok" all the
        // same.
        const std::int64_t old = client.lane.value_or(-1);
        client.lane.reset();
        answer(client, cmd, QStringLiteral("Ok"));
        Q_EMIT laneUnregistered(old);
    } else {
        answer(client, cmd, QStringLiteral("UnknownCommand"));
    }
}

void LaneServerSimulator::answer(LaneServerClient& client, const QString& cmd,
                                 const QString& status,
                                 std::optional<nlohmann::ordered_json> result) {
    // A queued fault is used up by one answer, whichever client it goes to, and comes before the
    // standing one. Command and status are replaced only where the fault sets them.
    AnswerFault fault = m_standingFault.value_or(AnswerFault{});
    if (!m_faults.empty()) {
        fault = m_faults.front();
        m_faults.pop_front();
    }
    const QByteArray bytes =
        encodeLine(answerMessage(fault.cmd.value_or(cmd), fault.status.value_or(status), result));
    if (fault.delay.count() <= 0) {
        write(client, bytes);
        return;
    }
    // The client may be deleted during the delay; as the context object it then cancels the call.
    QPointer<LaneServerClient> target(&client);
    QTimer::singleShot(fault.delay, &client, [this, target, bytes] {
        if (target) {
            write(*target, bytes);
        }
    });
}

void LaneServerSimulator::write(LaneServerClient& client, const QByteArray& bytes) {
    // The direct way is open only while nothing is queued, or these bytes would overtake earlier
    // chunks.
    if (m_chunkBytes <= 0 && client.chunks.empty()) {
        client.socket->write(bytes);
        return;
    }
    // With chunking switched off but chunks still queued, the message joins the queue as one
    // piece. With a size of 4, 10 bytes become 4, 4 and 2.
    const qsizetype size = m_chunkBytes > 0 ? m_chunkBytes : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += size) {
        client.chunks.push_back(bytes.mid(at, size));
    }
    if (!client.chunkTimer.isActive()) {
        client.chunkTimer.start(m_chunkGap);
    }
}

const SimLane* LaneServerSimulator::findLane(std::int64_t lane) const {
    const auto it = std::ranges::find(m_lanes, lane, &SimLane::lane);
    return it == m_lanes.end() ? nullptr : &*it;
}

// False means an unknown lane or serial. True says only that the state was set, even if no client
// was there to be told.
bool LaneServerSimulator::setDeviceConnected(std::int64_t lane, const QString& serial,
                                             bool connected) {
    const auto laneIt = std::ranges::find(m_lanes, lane, &SimLane::lane);
    if (laneIt == m_lanes.end()) {
        return false;
    }
    const auto deviceIt = std::ranges::find(laneIt->devices, serial, &SimLaneDevice::serial);
    if (deviceIt == laneIt->devices.end()) {
        return false;
    }
    deviceIt->connected = connected;
    sendToLane(lane,
               connected ? connectMessage(lane, *deviceIt) : disconnectMessage(lane, *deviceIt));
    return true;
}

int LaneServerSimulator::clientCount() const {
    return static_cast<int>(m_clients.size());
}

int LaneServerSimulator::registeredCount(std::int64_t lane) const {
    // An empty lane equals no number, so unregistered clients are not counted.
    return static_cast<int>(std::ranges::count_if(
        m_clients, [lane](const LaneServerClient* client) { return client->lane == lane; }));
}

// Returns how many clients the message was written or queued for, 0 if none is registered; the
// demo uses this to tell whether a match start was received by anyone.
int LaneServerSimulator::sendToLane(std::int64_t lane, const nlohmann::ordered_json& message) {
    const QByteArray bytes = encodeLine(message);
    int reached = 0;
    for (LaneServerClient* client : m_clients) {
        if (client->lane == lane) {
            write(*client, bytes);
            ++reached;
        }
    }
    return reached;
}

int LaneServerSimulator::sendShot(std::int64_t lane, const SimLaneShot& shot) {
    return sendToLane(lane, shotMessage(lane, shot));
}

int LaneServerSimulator::sendMatch(std::int64_t lane) {
    return sendToLane(lane, matchMessage(lane));
}

int LaneServerSimulator::sendSighting(std::int64_t lane) {
    return sendToLane(lane, sightingMessage(lane));
}

int LaneServerSimulator::sendRelayStart(std::int64_t lane, std::int64_t relay) {
    return sendToLane(lane, relayStartMessage(lane, relay));
}

int LaneServerSimulator::sendSetBib(std::int64_t lane, std::int64_t bib, const QString& name,
                                    const QString& surname) {
    return sendToLane(lane, setBibMessage(lane, bib, name, surname));
}

int LaneServerSimulator::sendSetTarget(std::int64_t lane, const QString& uuid, const QString& tag,
                                       std::int64_t distance) {
    return sendToLane(lane, setTargetMessage(lane, uuid, tag, distance));
}

// Goes to registered and unregistered clients alike, with the bytes unencoded, but still through
// the chunking.
void LaneServerSimulator::sendRawToAll(const QByteArray& bytes) {
    for (LaneServerClient* client : m_clients) {
        write(*client, bytes);
    }
}

void LaneServerSimulator::queueAnswerFault(AnswerFault fault) {
    m_faults.push_back(std::move(fault));
}

// A size of 0 or less switches chunking off. The new gap applies when a client's timer next
// starts; a running one keeps its old gap.
void LaneServerSimulator::setChunking(int chunkBytes, std::chrono::milliseconds gap) {
    m_chunkBytes = std::max(0, chunkBytes);
    m_chunkGap = gap;
}

void LaneServerSimulator::scheduleAfter(std::chrono::milliseconds delay,
                                        std::function<void(LaneServerSimulator&)> action) {
    auto* timer = new QTimer(m_schedules);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, this, [this, timer, action = std::move(action)] {
        // Only marks the timer for deletion, so the action stored in its connection stays alive
        // while it runs.
        timer->deleteLater();
        action(*this);
    });
    timer->start(delay);
}

// The first shot comes after one interval, not at once. A negative count shoots until stopped;
// with 3 shots every 100 ms they fall at 100, 200 and 300 ms, and the timer ends with the third.
void LaneServerSimulator::startShooting(std::int64_t lane, std::chrono::milliseconds interval,
                                        int count, std::uint32_t seed) {
    stopShooting(lane);
    auto* timer = new QTimer(m_schedules);
    // Shared pointers, because this state must outlive the function and change from inside a
    // lambda that is itself constant.
    auto generator = std::make_shared<SimShotGenerator>(seed);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto fired = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, this, [=, this] {
        sendShot(lane, generator->next(clock->elapsed()));
        if (count >= 0 && ++*fired >= count) {
            timer->stop();
            timer->deleteLater();
        }
    });
    m_shooting[lane] = timer;
    timer->start(interval);
}

void LaneServerSimulator::stopShooting(std::int64_t lane) {
    if (const auto it = m_shooting.find(lane); it != m_shooting.end()) {
        // A timer that reached its count has deleted itself but left its entry here, so the
        // pointer has to be checked.
        if (auto* timer = qobject_cast<QTimer*>(it->second.data())) {
            timer->stop();
            timer->deleteLater();
        }
        m_shooting.erase(it);
    }
}

void LaneServerSimulator::cancelSchedules() {
    // An action may cancel the schedules from inside its own timer: stop them
    // now, delete them later.
    if (m_schedules) {
        for (QTimer* timer : m_schedules->findChildren<QTimer*>()) {
            timer->stop();
        }
        m_schedules->deleteLater();
    }
    // A fresh holder at once, so that new actions can be scheduled straight away, even from the
    // action that cancelled the old ones. Delayed answers and queued chunks are not under the
    // holder and still go out.
    m_schedules = new QObject(this);
    m_shooting.clear();
}

}  // namespace tavik::sim
