#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <vector>

#include "results/group_figures.h"

using namespace tavik;

Q_DECLARE_METATYPE(std::vector<tavik::GroupPoint>)
Q_DECLARE_METATYPE(tavik::ShotDirection)

namespace {

double bruteForceSpread(const std::vector<GroupPoint>& points) {
    double best = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            best = std::max(best, std::hypot(points[i].x - points[j].x, points[i].y - points[j].y));
        }
    }
    return best;
}

}  // namespace

class TestGroupFigures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void figures_data() {
        QTest::addColumn<std::vector<GroupPoint>>("hits");
        QTest::addColumn<double>("meanX");
        QTest::addColumn<double>("meanY");
        QTest::addColumn<ShotDirection>("direction");
        QTest::addColumn<double>("meanRadius");
        QTest::addColumn<double>("spread");

        const double r2 = std::sqrt(2.0);
        // y is downwards: a hit above the centre has a negative y.
        QTest::newRow("one shot") << std::vector<GroupPoint>{{0, -5}} << 0.0 << -5.0
                                  << ShotDirection::up << 0.0 << 0.0;
        QTest::newRow("two shots") << std::vector<GroupPoint>{{-1, 0}, {3, 0}} << 1.0 << 0.0
                                   << ShotDirection::right << 2.0 << 4.0;
        QTest::newRow("collinear") << std::vector<GroupPoint>{{2, 2}, {0, 0}, {3, 3}, {1, 1}} << 1.5
                                   << 1.5 << ShotDirection::downRight << r2 << 3 * r2;
        QTest::newRow("all at the centre") << std::vector<GroupPoint>(5, GroupPoint{0, 0}) << 0.0
                                           << 0.0 << ShotDirection::center << 0.0 << 0.0;
        QTest::newRow("a square") << std::vector<GroupPoint>{{2, 2}, {-2, 2}, {-2, -2}, {2, -2}}
                                  << 0.0 << 0.0 << ShotDirection::center << 2 * r2 << 4 * r2;
        // The same square with a hole in its middle and one corner hit twice: the spread is
        // still the diagonal; the mean moves towards the corner hit twice (1/3, -1/3).
        const double meanRadius =
            (std::hypot(5.0, 7.0) + std::hypot(7.0, 7.0) + std::hypot(1.0, 1.0) +
             std::hypot(7.0, 5.0) + 2 * std::hypot(5.0, 5.0)) /
            3.0 / 6.0;
        QTest::newRow("a square, filled")
            << std::vector<GroupPoint>{{2, 2}, {-2, 2}, {0, 0}, {-2, -2}, {2, -2}, {2, -2}}
            << 1.0 / 3 << -1.0 / 3 << ShotDirection::upRight << meanRadius << 4 * r2;
    }

    void figures() {
        QFETCH(std::vector<GroupPoint>, hits);
        QFETCH(double, meanX);
        QFETCH(double, meanY);
        QFETCH(ShotDirection, direction);
        QFETCH(double, meanRadius);
        QFETCH(double, spread);
        const std::optional<GroupFigures> figures = groupFigures(std::span<const GroupPoint>(hits));
        QVERIFY(figures.has_value());
        QCOMPARE(figures->hitCount, static_cast<std::int64_t>(hits.size()));
        QVERIFY(near(figures->meanX, meanX));
        QVERIFY(near(figures->meanY, meanY));
        QCOMPARE(figures->meanDirection, direction);
        QVERIFY2(near(figures->meanRadius, meanRadius),
                 qPrintable(QString::number(figures->meanRadius)));
        QVERIFY2(near(figures->extremeSpread, spread),
                 qPrintable(QString::number(figures->extremeSpread)));
    }

    // Misses (no score, or no measured position) are no hits; no hits, no figures.
    void missesAreLeftOut() {
        Shot hit;
        hit.x = 1.0;
        hit.y = 2.0;
        hit.score = 9.1;
        Shot zero = hit;
        zero.x = 80.0;
        zero.score = 0.0;
        Shot unmeasured = hit;
        unmeasured.x = std::nan("");
        const std::vector<Shot> shots{zero, hit, unmeasured};
        QCOMPARE(hitsOf(shots), (std::vector<GroupPoint>{{1.0, 2.0}}));
        QVERIFY(!groupFigures(std::span<const Shot>(shots.data(), 1)).has_value());
        QVERIFY(!groupFigures(std::span<const GroupPoint>()).has_value());
    }

    // The hull and the calipers against every pair, on random groups that hold repeated and
    // collinear holes (points on a coarse grid) and on round groups like real ones.
    void spreadIsTheLargestDistance() {
        QRandomGenerator random(20261216);
        for (int round = 0; round < 400; ++round) {
            const int n = 2 + static_cast<int>(random.bounded(60));
            std::vector<GroupPoint> points;
            for (int i = 0; i < n; ++i) {
                if (round % 2 == 0) {
                    points.push_back({static_cast<double>(random.bounded(6)) - 3.0,
                                      static_cast<double>(random.bounded(6)) - 3.0});
                } else {
                    const double angle = random.bounded(2 * M_PI);
                    const double radius = 10.0 * std::sqrt(random.generateDouble());
                    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
                }
            }
            QVERIFY2(near(extremeSpread(points), bruteForceSpread(points)),
                     qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

private:
    static bool near(double a, double b) { return std::abs(a - b) < 1e-9; }
};

QTEST_GUILESS_MAIN(TestGroupFigures)

#include "test_group_figures.moc"
