#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "simulator/lane_server_messages.h"

namespace tavik::sim {

// How the next answer misbehaves; fields left empty behave normally.
struct AnswerFault {
    // The answer is held back this long (a late answer).
    std::chrono::milliseconds delay{0};
    // The answer names this command instead of the one it answers.
    std::optional<QString> cmd;
    // The answer carries this status instead of "Ok".
    std::optional<QString> status;

    [[nodiscard]] static AnswerFault late(std::chrono::milliseconds delay) {
        AnswerFault fault;
        fault.delay = delay;
        return fault;
    }
    [[nodiscard]] static AnswerFault namingCommand(QString cmd) {
        AnswerFault fault;
        fault.cmd = std::move(cmd);
        return fault;
    }
    [[nodiscard]] static AnswerFault withStatus(QString status) {
        AnswerFault fault;
        fault.status = std::move(status);
        return fault;
    }
};

class LaneServerClient;

// A lane server on one TCP address and port: several lanes, each with its
// devices. It answers "GetLanes" (all lanes, or the lanes listed), "Register"
// (one lane per connection; the last one wins) and "Unregister", and sends
// scored shots, session operations and lane events to the connections
// registered for a lane, on command or on a schedule. Faults on command: late
// answers, answers naming another command or carrying another status, raw
// (malformed) lines, and lines cut into many small TCP writes.
class LaneServerSimulator : public QObject {
    Q_OBJECT
public:
    explicit LaneServerSimulator(std::vector<SimLane> lanes, QObject* parent = nullptr);
    ~LaneServerSimulator() override;

    // Starts listening; port 0 picks a free port. False when the port cannot be bound.
    bool listen(const QHostAddress& address, quint16 port = 0);
    // Stops listening, drops every connection and cancels every schedule.
    void close();
    [[nodiscard]] QHostAddress serverAddress() const { return m_server.serverAddress(); }
    [[nodiscard]] quint16 serverPort() const { return m_server.serverPort(); }

    [[nodiscard]] const std::vector<SimLane>& lanes() const { return m_lanes; }
    void setLanes(std::vector<SimLane> lanes) { m_lanes = std::move(lanes); }
    // Sets a device's connected flag and sends "Connect" or "Disconnect" to the
    // lane's registered connections. False when the lane or device is unknown.
    bool setDeviceConnected(std::int64_t lane, const QString& serial, bool connected);

    [[nodiscard]] int clientCount() const;
    // Connections registered for the lane.
    [[nodiscard]] int registeredCount(std::int64_t lane) const;
    // Every command line received so far, with its carriage return, in order.
    [[nodiscard]] const std::vector<QByteArray>& receivedLines() const { return m_received; }

    // Sends the message to the connections registered for the lane; returns how many.
    int sendToLane(std::int64_t lane, const nlohmann::ordered_json& message);
    int sendShot(std::int64_t lane, const SimLaneShot& shot);
    int sendMatch(std::int64_t lane);
    int sendSighting(std::int64_t lane);
    int sendRelayStart(std::int64_t lane, std::int64_t relay);
    int sendSetBib(std::int64_t lane, std::int64_t bib, const QString& name,
                   const QString& surname);
    int sendSetTarget(std::int64_t lane, const QString& uuid, const QString& tag,
                      std::int64_t distance);
    // Writes the bytes as they are to every connection: malformed lines, or
    // several lines in one write.
    void sendRawToAll(const QByteArray& bytes);

    // The next answers misbehave, one fault per answer, in order.
    void queueAnswerFault(AnswerFault fault);
    // Every answer without a queued fault misbehaves so; no value ends it.
    void setStandingAnswerFault(std::optional<AnswerFault> fault) {
        m_standingFault = std::move(fault);
    }
    // Cuts every later write into chunks of this many bytes, written with the
    // gap between them; 0 writes whole.
    void setChunking(int chunkBytes, std::chrono::milliseconds gap = std::chrono::milliseconds(2));

    // Runs the action after the delay (on the simulator's event loop) unless
    // the schedule is cancelled first.
    void scheduleAfter(std::chrono::milliseconds delay,
                       std::function<void(LaneServerSimulator&)> action);
    // Fires generated shots at the lane every interval; count < 0 means until stopped.
    void startShooting(std::int64_t lane, std::chrono::milliseconds interval, int count = -1,
                       std::uint32_t seed = 1);
    void stopShooting(std::int64_t lane);
    // Cancels every scheduled action and every shooting.
    void cancelSchedules();

Q_SIGNALS:
    void clientConnected();
    void clientDisconnected();
    void lineReceived(const QByteArray& line);
    void laneRegistered(qint64 lane);
    void laneUnregistered(qint64 lane);

private:
    friend class LaneServerClient;

    void onNewConnection();
    void handleLine(LaneServerClient& client, const QByteArray& line);
    void answer(LaneServerClient& client, const QString& cmd, const QString& status,
                std::optional<nlohmann::ordered_json> result = std::nullopt);
    void write(LaneServerClient& client, const QByteArray& bytes);
    [[nodiscard]] const SimLane* findLane(std::int64_t lane) const;
    [[nodiscard]] std::vector<LaneServerClient*> clients() const;

    std::vector<SimLane> m_lanes;
    QTcpServer m_server;
    std::vector<QByteArray> m_received;
    std::deque<AnswerFault> m_faults;
    std::optional<AnswerFault> m_standingFault;
    int m_chunkBytes = 0;
    std::chrono::milliseconds m_chunkGap{2};
    // Parent of every schedule timer, so that cancelling deletes them all.
    QPointer<QObject> m_schedules;
    std::map<std::int64_t, QPointer<QObject>> m_shooting;
    std::vector<LaneServerClient*> m_clients;
};

}  // namespace tavik::sim
