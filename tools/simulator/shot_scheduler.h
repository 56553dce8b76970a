#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include <random>

#include "simulator/target_simulator.h"

namespace tavik::sim {

// What the simulated target fires: the scripted positions first, then random
// hits scattered around the centre.
struct ShotPlan {
    QList<QPointF> scripted;  // millimetres, y upwards
    int randomCount = 0;      // -1: without end
    double spreadMm = 10.0;   // standard deviation of the random hits
    // This share of the random hits (0 to 1) is drawn with wideSpreadMm instead: the few wider
    // shots of a shooter who is mostly close.
    double wideShare = 0.0;
    double wideSpreadMm = 0.0;
    quint32 seed = 1;
    int intervalMs = 1000;
    // Each gap between shots is intervalMs plus up to this much more, drawn anew after every
    // shot, so that the shots come at an uneven pace as from a person; 0: an even pace.
    int intervalSpreadMs = 0;
    int captureEvery = 0;  // a capture packet after every N shots; 0: none
};

// Fires the plan's shots at its interval through the simulator. A shot is
// only used up when it reached a peer, so shots wait for the program to
// connect and pass the handshake.
class ShotScheduler : public QObject {
    Q_OBJECT
public:
    ShotScheduler(TargetSimulator& simulator, ShotPlan plan, QObject* parent = nullptr);

    void start();
    [[nodiscard]] int fired() const { return m_fired; }

Q_SIGNALS:
    void shotFired(const tavik::EtShot& shot);
    void finished();

private:
    void tick();
    [[nodiscard]] bool hasMore() const;
    [[nodiscard]] QPointF nextPosition();
    [[nodiscard]] int nextIntervalMs();

    TargetSimulator& m_simulator;
    ShotPlan m_plan;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::mt19937 m_random;
    int m_fired = 0;
};

}  // namespace tavik::sim
