/*
 * Fires a shot plan through the simulator, one shot per timer tick. Each tick takes a scripted
 * position or draws a random one, sends it, and stops the timer when the plan is used up. m_fired
 * is both the count and the index into the plan. One seeded generator serves positions and
 * intervals, so adding or reordering draws changes the shots a seed gives.
 */
#include "simulator/shot_scheduler.h"

#include "simulator/sim_logging.h"

namespace tavik::sim {

// m_random is seeded from m_plan, so m_plan must stay declared before it.
ShotScheduler::ShotScheduler(TargetSimulator& simulator, ShotPlan plan, QObject* parent)
    : QObject(parent), m_simulator(simulator), m_plan(std::move(plan)), m_random(m_plan.seed) {
    m_timer.setInterval(nextIntervalMs());
    connect(&m_timer, &QTimer::timeout, this, &ShotScheduler::tick);
}

void ShotScheduler::start() {
    m_clock.start();
    if (hasMore()) {
        m_timer.start();
    } else {
        Q_EMIT finished();
    }
}

// With 2 scripted and 3 random shots this holds for m_fired 0 to 4 and ends at 5.
bool ShotScheduler::hasMore() const {
    return m_fired < m_plan.scripted.size() || m_plan.randomCount < 0 ||
           m_fired < m_plan.scripted.size() + m_plan.randomCount;
}

QPointF ShotScheduler::nextPosition() {
    if (m_fired < m_plan.scripted.size()) {
        return m_plan.scripted.at(m_fired);
    }
    double spread = m_plan.spreadMm;
    if (m_plan.wideShare > 0.0 &&
        std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < m_plan.wideShare) {
        spread = m_plan.wideSpreadMm;
    }
    std::normal_distribution<double> scatter(0.0, spread);
    const double x = scatter(m_random);
    const double y = scatter(m_random);
    return {x, y};
}

int ShotScheduler::nextIntervalMs() {
    if (m_plan.intervalSpreadMs <= 0) {
        return m_plan.intervalMs;
    }
    // Both ends are included: 1000 ms with a spread of 500 gives 1000 to 1500.
    std::uniform_int_distribution<int> extra(0, m_plan.intervalSpreadMs);
    return m_plan.intervalMs + extra(m_random);
}

void ShotScheduler::tick() {
    if (m_simulator.authorisedPeerCount() == 0) {
        return;  // nobody to fire at yet
    }
    const QPointF position = nextPosition();
    const EtShot shot{static_cast<quint32>(m_clock.elapsed()), position.x(), position.y()};
    m_simulator.sendShot(shot);
    ++m_fired;
    qCInfo(lcSim).noquote() << "Shot " + QString::number(m_fired) + ": " + shot.toString();
    Q_EMIT shotFired(shot);
    // m_fired already includes this shot, so a value of 3 sends captures after shots 3, 6 and 9.
    if (m_plan.captureEvery > 0 && m_fired % m_plan.captureEvery == 0) {
        m_simulator.sendCapture(QByteArray("capture", 7));
    }
    if (!hasMore()) {
        m_timer.stop();
        Q_EMIT finished();
        return;
    }
    if (m_plan.intervalSpreadMs > 0) {
        m_timer.setInterval(nextIntervalMs());
    }
}

}  // namespace tavik::sim
