// The rules that the shooting screen and the printed result sheet share: how numbers are
// written, what the match counts, how the shooter is named.
#include <QLocale>
#include <QtTest>
#include <optional>

#include "session/number_format.h"
#include "session/session_fixture.h"
#include "session/session_rules.h"

using namespace tavik;
using namespace session_fixture;

// Qt Test runs the private slots in declaration order. A slot ending in _data is no test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestSessionRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. Russian writes a decimal comma, so a text function that
    // used the default locale would give 10,0 for 9.96 and fail.
    void initTestCase() {
        // Numbers must not follow the system's language (no decimal comma, no groups).
        QLocale::setDefault(QLocale(QLocale::Russian));
    }

    void numberTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("oneDecimal");
        QTest::addColumn<QString>("integer");
        QTest::addColumn<QString>("shotScore");

        // The integer text comes from the value, not from the rounded text: 9.96 gives 10.0 in one
        // column and still 9 in the next.
        QTest::newRow("delivered 9.96 rounds up, floors down") << 9.96 << "10.0"
                                                               << "9"
                                                               << "9.96";
        QTest::newRow("whole score keeps a fraction") << 9.0 << "9.0"
                                                      << "9"
                                                      << "9.0";
        QTest::newRow("10.4") << 10.4 << "10.4"
                              << "10"
                              << "10.4";
        QTest::newRow("top score") << 10.9 << "10.9"
                                   << "10"
                                   << "10.9";
        QTest::newRow("zero") << 0.0 << "0.0"
                              << "0"
                              << "0.0";
        QTest::newRow("0.05 is a little above in binary") << 0.05 << "0.1"
                                                          << "0"
                                                          << "0.05";
        QTest::newRow("a third") << 1.0 / 3.0 << "0.3"
                                 << "0"
                                 << "0.3333333333333333";
        // This sum is a different double from 0.3 and needs 17 significant digits to show it; cut
        // to 15 digits, the shot score would read 0.3.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3"
                                   << "0"
                                   << "0.30000000000000004";
        // 1234567.25 is exact in binary, so this is a true tie: .3 rounds it away from zero, where
        // half to even would give .2.
        QTest::newRow("large, no group separator") << 1234567.25 << "1234567.3"
                                                   << "1234567"
                                                   << "1234567.25";
    }
    void numberTexts() {
        QFETCH(double, value);
        QFETCH(QString, oneDecimal);
        QFETCH(QString, integer);
        QFETCH(QString, shotScore);
        QCOMPARE(oneDecimalText(value), oneDecimal);
        QCOMPARE(integerScoreText(value), integer);
        QCOMPARE(shotScoreText(value), shotScore);
    }

    // A lone empty series counts as 0, yet two empty ones count as 2, so the result is not simply
    // the number of series with shots.
    void matchCounts() {
        QCOMPARE(matchSeriesCount(sighting().session), 0);
        // This shot is fired before the start, so neither match count may include it.
        const SessionState justStarted = started(fireAll(sighting(), {9.0}));
        QCOMPARE(matchSeriesCount(justStarted.session), 0);
        QCOMPARE(matchShotCount(justStarted.session), 0);
        const SessionState first = fire(justStarted, 9.0);
        QCOMPARE(matchSeriesCount(first.session), 1);
        QCOMPARE(matchShotCount(first.session), 1);
        QCOMPARE(matchSeriesCount(matchInProgress().session), 2);
        QCOMPARE(matchShotCount(matchInProgress().session), 4);
        // A second start opens another empty series next to an empty one: both count.
        QCOMPARE(matchSeriesCount(started(justStarted).session), 2);
    }

    void shooterLabel_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<qint64>>("number");
        QTest::addColumn<QString>("label");

        QTest::newRow("both") << std::optional<QString>("Anna Berg") << std::optional<qint64>(12)
                              << "12 Anna Berg";
        QTest::newRow("number only")
            << std::optional<QString>() << std::optional<qint64>(12) << "12";
        QTest::newRow("name only")
            << std::optional<QString>("Anna Berg") << std::optional<qint64>() << "Anna Berg";
        QTest::newRow("empty name counts as none")
            << std::optional<QString>("") << std::optional<qint64>(7) << "7";
        QTest::newRow("neither") << std::optional<QString>() << std::optional<qint64>() << "";
    }
    void shooterLabel() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<qint64>, number);
        QFETCH(QString, label);
        // qint64 and std::int64_t can be distinct types of the same width. Copying only a present
        // value keeps an absent number absent.
        std::optional<std::int64_t> n;
        if (number) {
            n = *number;
        }
        // The tavik:: prefix is needed: inside this slot the bare name finds the slot itself,
        // which takes no arguments.
        QCOMPARE(tavik::shooterLabel(name, n), label);
    }
};

QTEST_MAIN(TestSessionRules)
#include "test_session_rules.moc"
