/*
 * Checks the shipped target catalogue against a table of standard faces written out by hand.
 * initTestCase loads the catalogue once into m_targets, and the other tests only read it; Qt Test
 * runs that slot first and skips the rest if it fails. Most comparisons pair a target with the
 * reference at the same index, so the table must keep the catalogue's order. The tests then cover
 * names, scores of known hits, dimensions and metadata, and finally the drawing elements, which
 * have to agree with the score rings of the same target.
 */
#include <qcoro/qcorotask.h>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>

#include "targets/catalogue.h"
#include "targets/score_calculator.h"

using namespace tavik;

namespace {

// The standard faces with their published ring diameters (ring 1 or the
// outermost ring first), inner-ten diameter, black and card, kept here apart
// from the generator so that a slip in either shows.
struct ReferenceFace {
    const char* name;
    std::vector<double> diameters;
    // Value of the first diameter; it rises by one per ring inwards. Rapid Fire starts at 5 and
    // has six rings, so it ends at 10.
    std::int64_t outermostValue;
    double innerTen;
    double calibre;
    std::int64_t shotsPerSerie;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// A new shipped face needs an entry here at the same position.
const std::vector<ReferenceFace>& referenceFaces() {
    static const std::vector<ReferenceFace> faces{
        {"10 m Air Rifle",
         {45.5, 40.5, 35.5, 30.5, 25.5, 20.5, 15.5, 10.5, 5.5, 0.5},
         1,
         -0.5,
         4.5,
         10},
        {"10 m Air Pistol",
         {155.5, 139.5, 123.5, 107.5, 91.5, 75.5, 59.5, 43.5, 27.5, 11.5},
         1,
         5.0,
         4.5,
         10},
        {"50 m Rifle",
         {154.4, 138.4, 122.4, 106.4, 90.4, 74.4, 58.4, 42.4, 26.4, 10.4},
         1,
         5.0,
         5.6,
         10},
        {"25 m Precision / 50 m Pistol",
         {500, 450, 400, 350, 300, 250, 200, 150, 100, 50},
         1,
         25,
         5.6,
         5},
        {"25 m Rapid Fire Pistol", {500, 420, 340, 260, 180, 100}, 5, 50, 5.6, 5},
        {"300 m Rifle", {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 1, 50, 8.0, 10},
        {"10 m Running Target",
         {50.5, 45.5, 40.5, 35.5, 30.5, 25.5, 20.5, 15.5, 10.5, 5.5},
         1,
         0.5,
         4.5,
         10},
    };
    return faces;
}

// QCoro::waitFor never returns for a failing task, so the failure is caught here.
QCoro::Task<QString> loadShipped(std::vector<TargetRef>& targets) {
    try {
        targets = co_await loadCatalogue(shippedCataloguePath());
    } catch (const Failure& failure) {
        // The message becomes the result, and an empty string stands for success. The assignment
        // above has not happened in this case, so targets is unchanged.
        co_return failure.text();
    }
    co_return QString();
}

struct Rect {
    double left, top, right, bottom;
};

// Turns position and size into edges, converting each value from its own unit first. Top is the
// smaller y, as y grows downwards.
Rect millimetres(const UnitRect& rect) {
    const double x = toMillimetres(rect.x);
    const double y = toMillimetres(rect.y);
    return {x, y, x + toMillimetres(rect.width), y + toMillimetres(rect.height)};
}

// The ellipses of a category, as (centre x, centre y, diameter), for circles only.
std::vector<std::array<double, 3>> circlesOf(const TargetDefinition& target,
                                             TargetElementCategory category) {
    std::vector<std::array<double, 3>> circles;
    for (const TargetElement& element : target.elements) {
        if (element.category != category || element.type != TargetElementType::ellipse) {
            continue;
        }
        // std::get throws if an element's type and its stored shape disagree, which would fail the
        // test.
        const auto& e = std::get<EllipseShape>(element.shape);
        if (e.width == e.height) {
            // x and y are the corner of the enclosing box, so a 59.5 mm circle placed at −29.75
            // has its centre at 0. True ellipses are left out and show up as a wrong count in the
            // caller.
            circles.push_back({e.x + e.width / 2, e.y + e.height / 2, e.width});
        }
    }
    return circles;
}

}  // namespace

class TestShippedCatalogue : public QObject {
    Q_OBJECT

private:
    std::vector<TargetRef> m_targets;

    // Kept outside the slots section so that Qt Test does not run it as a test. Returns a null
    // reference for an unknown name, which the caller has to check before use.
    [[nodiscard]] TargetRef byName(const QString& name) const {
        for (const auto& target : m_targets) {
            if (target->name == name) {
                return target;
            }
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        const QString failure = QCoro::waitFor(loadShipped(m_targets));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The later tests use one index for both lists and call front(), so equal sizes must be
        // settled here.
        QCOMPARE(m_targets.size(), referenceFaces().size());
    }

    void facesInOrder() {
        for (std::size_t i = 0; i < m_targets.size(); ++i) {
            QCOMPARE(m_targets[i]->name, QString(referenceFaces()[i].name));
        }
        QCOMPARE(displayName(*m_targets.front(), "ru"), QString("Пневматическая винтовка, 10 м"));
    }

    void airPistolReferenceHits_data() {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("score");
        QTest::newRow("centre") << 0.0 << 10.9;
        QTest::newRow("4 mm") << 4.0 << 10.5;
        QTest::newRow("8 mm") << 8.0 << 10.0;
        QTest::newRow("10 mm") << 10.0 << 9.7;
    }
    void airPistolReferenceHits() {
        QFETCH(double, distance);
        const TargetRef pistol = byName("10 m Air Pistol");
        QVERIFY(pistol);
        const SimpleScoreCalculator calculator(pistol);
        const double calibre = toMillimetres(pistol->defaultCaliber);
        // Same distance in every direction.
        QTEST(calculator.score(calibre, distance, 0.0).score, "score");
        QTEST(calculator.score(calibre, 0.0, -distance).score, "score");
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the distance is
        // unchanged. The 8 mm row lands on the limit of the 10, where a rounding error in the
        // distance must not cost the ten.
        QTEST(calculator.score(calibre, -distance * 0.6, distance * 0.8).score, "score");
    }

    void airRifleInnerTenRemovesTheDot() {
        const TargetRef rifle = m_targets.front();
        const SimpleScoreCalculator calculator(rifle);
        const double calibre = toMillimetres(rifle->defaultCaliber);
        QCOMPARE(calibre, 4.5);
        // A negative diameter pulls the limit in: (−0.5 + 4.5) ÷ 2 = 2 mm, still an inner ten at
        // exactly 2.0 and no longer at 2.01. The 0.5 mm ten reaches 2.5 mm, so the score is 10 +
        // 0.5 ÷ 2.5 = 10.2.
        QCOMPARE(calculator.score(calibre, 2.0, 0.0), (ScoreResult{true, 10.2}));
        QCOMPARE(calculator.score(calibre, 0.0, 2.01).innerTen, false);
        QVERIFY(rifle->comments.contains("-0.5 mm"));
    }

    void everyFaceMatchesItsReference() {
        QSet<QString> uuids;
        for (std::size_t i = 0; i < m_targets.size(); ++i) {
            const TargetDefinition& t = *m_targets[i];
            const ReferenceFace& ref = referenceFaces()[i];
            const QByteArray name = t.name.toUtf8();

            // Comes first because the loop below dereferences scoreRings and indexes both lists
            // with r.
            QVERIFY2(t.scoreRings && t.scoreRings->size() == ref.diameters.size(), name);
            for (std::size_t r = 0; r < ref.diameters.size(); ++r) {
                QCOMPARE(toMillimetres(t.scoreRings->at(r).diameter), ref.diameters[r]);
                // Ties the order of the rings to their values: outermost first, rising by one
                // without gaps.
                QCOMPARE(t.scoreRings->at(r).value, ref.outermostValue + std::int64_t(r));
            }
            QCOMPARE(toMillimetres(*t.innerTenRingDiameter), ref.innerTen);
            // The unit is compared too, so the same number given in plain mm would fail.
            QCOMPARE(t.defaultCaliber, (UnitValue{UnitValueUnits::caliberMm, ref.calibre}));
            QCOMPARE(t.defaultShotsPerSerie, ref.shotsPerSerie);
            QCOMPARE(t.scoreCalculatorType, ScoreCalculatorType::simple);
            QVERIFY2(!t.elements.empty(), name);

            // 36 characters is the hyphenated form of a UUID without braces. Requiring lower case
            // also keeps two spellings of one id from passing the uniqueness check below.
            QVERIFY2(t.uuid == t.uuid.toLower() && t.uuid.size() == 36, name);
            QVERIFY2(!uuids.contains(t.uuid), name);
            uuids.insert(t.uuid);
            QVERIFY2(t.localizedNames.count("en") == 1 && t.localizedNames.count("ru") == 1, name);
            QVERIFY2(t.localizedNames2.count("en") == 1 && t.localizedNames2.count("ru") == 1,
                     name);

            // The card holds the rings; the initial view frames ring 1 with a
            // little margin and stays on the card.
            const Rect card = millimetres(t.worldRect);
            // The rings are centred on the origin, so the card must reach this far on all four
            // sides: 77.75 mm for the air pistol.
            const double outer = ref.diameters.front() / 2;
            QVERIFY2(card.left <= -outer && card.right >= outer, name);
            QVERIFY2(card.top <= -outer && card.bottom >= outer, name);
            // Strictly beyond the ring, so the view never touches its line, while the card's edge
            // below may be met exactly. Unlike worldRect, bounds holds plain numbers and needs no
            // conversion.
            QVERIFY2(t.bounds.x < -outer && t.bounds.x + t.bounds.width > outer, name);
            QVERIFY2(t.bounds.y < -outer && t.bounds.y + t.bounds.height > outer, name);
            QVERIFY2(t.bounds.x >= card.left && t.bounds.x + t.bounds.width <= card.right, name);
            QVERIFY2(t.bounds.y >= card.top && t.bounds.y + t.bounds.height <= card.bottom, name);
            QVERIFY2(t.shotStrokeWidth > 0, name);
        }
    }

    // The drawing: a white card first, then the black, a centred circle for
    // every ring, ring numbers between two ring lines, white on the black.
    void everyFaceDrawsItsRings() {
        for (const TargetRef& target : m_targets) {
            const TargetDefinition& t = *target;
            const QByteArray name = t.name.toUtf8();
            const Rect card = millimetres(t.worldRect);

            const TargetElement& first = t.elements.front();
            QCOMPARE(first.category, TargetElementCategory::background);
            QCOMPARE(first.fillType, TargetColorType::white);
            QCOMPARE(std::get<RectangleShape>(first.shape),
                     (RectangleShape{card.left, card.top, card.right - card.left,
                                     card.bottom - card.top}));
            QVERIFY2(!circlesOf(t, TargetElementCategory::black).empty(), name);

            const auto ringCircles = circlesOf(t, TargetElementCategory::scoreRing);
            // Also catches a ring drawn as a true ellipse, since circlesOf drops those. The loop
            // then relies on circles and score rings being in the same order.
            QCOMPARE(ringCircles.size(), t.scoreRings->size());
            for (std::size_t r = 0; r < ringCircles.size(); ++r) {
                // Must be exactly 0, as the fuzzy comparison of QCOMPARE allows nothing at zero.
                QCOMPARE(ringCircles[r][0], 0.0);
                QCOMPARE(ringCircles[r][1], 0.0);
                QCOMPARE(ringCircles[r][2], toMillimetres(t.scoreRings->at(r).diameter));
            }

            // Outermost first like the rings, so the entry after a radius is the next ring
            // inwards.
            std::vector<double> radii;
            for (const ScoreRing& ring : *t.scoreRings) {
                radii.push_back(toMillimetres(ring.diameter) / 2);
            }
            const PlainRect& black = t.blackBounds;
            int texts = 0;
            for (const TargetElement& element : t.elements) {
                const auto* text = std::get_if<ScoreRingTextShape>(&element.shape);
                if (text == nullptr) {
                    continue;
                }
                ++texts;
                const auto outer = std::find(radii.begin(), radii.end(), text->ringRadius);
                // The radius is looked up by exact equality. It may not be the last one: the
                // innermost ring has no inner neighbour and therefore carries no number.
                QVERIFY2(outer != radii.end() && outer + 1 != radii.end(), name);
                QCOMPARE(text->prevRingRadius, *(outer + 1));
                // For the air pistol a text at radius 21.75 is found at index 7, the 43.5 mm ring,
                // and must read 8.
                const auto ring = std::size_t(outer - radii.begin());
                QCOMPARE(text->text, QString::number(t.scoreRings->at(ring).value));
                // Numbers stand only on the horizontal and vertical axes.
                QVERIFY2(std::fmod(text->direction, 90.0) == 0.0, name);
                // The height must be less than the gap between the two ring lines, 21.75 − 13.75 =
                // 8 mm for that same 8.
                QVERIFY2(text->fontHeight > 0 &&
                             text->fontHeight < text->ringRadius - text->prevRingRadius,
                         name);
                const double middle = (text->ringRadius + text->prevRingRadius) / 2;
                // The 8 has its middle at 17.75 mm, inside the black's 29.75 mm, and is white; the
                // 3 at 57.75 mm is black. Black bounds that are not square count as no black here,
                // so black text is expected.
                const bool onBlack = middle < black.width / 2 && black.height == black.width;
                QCOMPARE(element.strokeType,
                         onBlack ? TargetColorType::white : TargetColorType::black);
            }
            // One text for each of the four axis directions. This is a count over the whole face
            // and does not show which ring a text belongs to.
            QVERIFY2(texts > 0 && texts % 4 == 0, name);
        }
    }
};

QTEST_MAIN(TestShippedCatalogue)
#include "test_shipped_catalogue.moc"
