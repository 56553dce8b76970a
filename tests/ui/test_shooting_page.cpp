// The shooting page driven as a user drives it: keys, the corner panes, the practice menu and
// the exercise sheet, with a simulated target on loopback delivering the shots. And the page's
// faces, the big one and a small target of the shot list, painted through the image each keeps
// of its face, against a whole paint of the same face.

#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <cmath>
#include <functional>
#include <vector>

#include "devices/device_connection_holder.h"
#include "devices/device_fixtures.h"
#include "session/session_holder.h"
#include "session/session_model.h"
#include "settings/app_texts.h"
#include "settings/theme.h"
#include "shooting_rig.h"
#include "targets/catalogue.h"
#include "targets/target_face_painter.h"
#include "ui/holder_providers.h"
#include "ui/list_sheet_item.h"
#include "ui/shooting/corner_pane_model.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/shooting/shot_list_model.h"
#include "ui/target_card_item.h"
#include "ui/target_view_item.h"
#include "ui/theme_model.h"
#include "ui_rig.h"

using namespace tavik;
using uitest::Rig;

namespace {

ShootingPageModel& pageOf(Rig& rig) {
    return *rig.app().shooting();
}

// Sighting shots, the match started, then match shots; the last shot in focus.
void shootMatch(Rig& rig, uitest::SimulatedTarget& target, int sighting, int match) {
    target.fireGroup(sighting, 8);
    provideSessionHolder(rig.registry).add(StartMatch{});
    QTRY_VERIFY(provideSessionHolder(rig.registry).state().session->isMatch);
    target.fireGroup(match, 8);
}

// The shipped air pistol face, its match in one long series.
TargetRef airPistolOfOneSeries() {
    QFile file(shippedCataloguePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("the shipped catalogue is not in the resources");
    }
    for (const TargetRef& face : parseCatalogue(file.readAll())) {
        if (face->name == QLatin1String("10 m Air Pistol")) {
            auto oneSeries = std::make_shared<TargetDefinition>(*face);
            oneSeries->defaultShotsPerSerie = 1000;
            return oneSeries;
        }
    }
    qFatal("no air pistol face in the shipped catalogue");
}

// The n-th hole of a series spirals out from the centre; every fourth one lands on the hole
// three before it, so that the order in which holes are painted shows. `turn` moves the whole
// spiral, for a session that must not look like the one before.
QPointF spot(int n, double turn = 0.0) {
    const int at = n % 4 == 3 ? n - 3 : n;
    const double angle = at * 2.39996 + turn;
    const double radius = 3.0 + 2.2 * at;
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

SessionState fireAt(const SessionState& state, QPointF at) {
    const auto n = static_cast<std::int64_t>(state.session.shots.size()) + 1;
    const ScoredShotEvent event{at.x(), at.y(), 1000 * n, 9.5, n, false, ShotDirection::center};
    return {addShot(state, event, 4.5, std::nullopt), state.isMatch};
}

// The page's faces over their own models, driven by published session states as the program
// drives them, and painted by the test.
struct Faces {
    explicit Faces(TargetRef face) : face(std::move(face)) {
        theme.setTheme(AppTheme::build(TavikThemeType::light), false);
        view.setTheme(&theme);
        view.setPage(&page);
        view.setSize({260, 190});
        // Opaque, as the page has it: the big face covers its area whole.
        view.setFillColor(QColor(0xF2, 0xF1, 0xEC));
        // The match's small target: every shot of the match, in its own series or not.
        card.setTheme(&theme);
        card.setList(&list);
        card.setSeriesIndex(-1);
        card.setSize({120, 120});
        publish(SessionState{newSession(this->face), false});
    }

    void publish(const SessionState& next) {
        state = next;
        page.setSessionState(state);
        list.setSessionState(state);
        view.setSightingMarker(page.sightingMarkerVisible());
    }
    void fire(QPointF at) { publish(fireAt(state, at)); }
    void focus(const Shot& shot) { publish({selectShot(state.session, shot), state.isMatch}); }
    void display(ShotDisplayMode mode) {
        DisplaySettings settings;
        settings.shotDisplayMode = mode;
        page.setDisplaySettings({settings, std::make_shared<const std::vector<TargetRef>>()});
    }

    TargetRef face;
    AppTexts texts;
    ShootingPageModel page{texts, ShootingCommands{}};
    ShotListModel list{texts, ShootingCommands{}};
    ThemeModel theme;
    TargetViewItem view;
    TargetCardItem card;
    SessionState state;
    // The pixel ratio of the screen the faces are painted for.
    qreal ratio = 1.0;
    // Where the big face's pixels changed at the last paint.
    QRegion changed;
};

// An item painted as the scene graph paints a QQuickPaintedItem: onto a device of the item's
// size times the pixel ratio (a pixmap in the software scene graph, an image in the others),
// filled with the item's fill colour, scaled to it and clipped to the item, with the item's
// smooth painting hints.
QImage paintedAsTheSceneGraphPaints(const QQuickPaintedItem& item, qreal ratio, bool pixmap,
                                    const std::function<void(QPainter&)>& paint) {
    const QSize size(qRound(item.width()), qRound(item.height()));
    const QSize texture = size * ratio;
    QImage image(texture, QImage::Format_RGBA8888_Premultiplied);
    QPixmap pixels(texture);
    QPaintDevice* device = &image;
    if (pixmap) {
        pixels.fill(Qt::transparent);
        device = &pixels;
    } else {
        image.fill(Qt::transparent);
    }
    {
        QPainter painter(device);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.scale(texture.width() / static_cast<qreal>(size.width()),
                      texture.height() / static_cast<qreal>(size.height()));
        const QRect clip = item.boundingRect().toAlignedRect();
        painter.setClipRect(clip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(clip, item.fillColor());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paint(painter);
    }
    return pixmap ? pixels.toImage() : image;
}

// Empty when both images hold the same pixels, else where they differ.
QString differences(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("sizes differ");
    }
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int count = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                first = count == 0 ? QPoint(x, y) : first;
                ++count;
            }
        }
    }
    if (count == 0) {
        return {};
    }
    return QStringLiteral("%1 pixels differ, the first at (%2, %3): %4 instead of %5")
        .arg(count)
        .arg(first.x())
        .arg(first.y())
        .arg(QColor::fromRgba(a.pixel(first)).name(QColor::HexArgb),
             QColor::fromRgba(b.pixel(first)).name(QColor::HexArgb));
}

// Empty when every pixel in which two images of one size differ lies in `changed`, else how
// many lie outside and the first of them.
QString outside(const QImage& before, const QImage& after, const QRegion& changed) {
    int count = 0;
    QPoint first;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y) && !changed.contains(QPoint(x, y))) {
                first = count == 0 ? QPoint(x, y) : first;
                ++count;
            }
        }
    }
    return count == 0
               ? QString()
               : QStringLiteral("%1 changed pixels outside the region, the first at (%2, %3)")
                     .arg(count)
                     .arg(first.x())
                     .arg(first.y());
}

// Empty when both faces have the pixels of a whole paint of what they show, else which one
// differs and where. A whole paint of nothing would match an item that paints nothing: each
// face must show something. The big face keeps its own pixels and says where they changed:
// its tiles outside that region keep their textures, so no pixel may change outside it.
QString layeredAgainstWhole(Faces& faces, bool pixmap) {
    if (!faces.page.shownTarget()) {
        return QStringLiteral("the page shows no face");
    }
    const QImage before = faces.view.shown();
    const QRegion changed = faces.view.refreshShown(faces.ratio);
    faces.changed = changed;
    const QImage& view = faces.view.shown();
    QImage wholeView(view.size(), view.format());
    wholeView.fill(faces.view.fillColor());
    {
        QPainter p(&wholeView);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        const QSize units(qRound(faces.view.width()), qRound(faces.view.height()));
        p.scale(view.width() / static_cast<qreal>(units.width()),
                view.height() / static_cast<qreal>(units.height()));
        faces.view.paint(&p);
    }
    if (const QString found = differences(view, wholeView); !found.isEmpty()) {
        return QStringLiteral("the big face: ") + found;
    }
    if (before.size() == view.size() && before.format() == view.format()) {
        if (const QString found = outside(before, view, changed); !found.isEmpty()) {
            return QStringLiteral("the big face: ") + found;
        }
    }
    const QImage card = paintedAsTheSceneGraphPaints(faces.card, faces.ratio, pixmap,
                                                     [&](QPainter& p) { faces.card.paint(&p); });
    const Series* match = faces.list.matchSeries();
    if (!match) {
        // Before the match the small target has nothing to show.
        return card.pixelColor(card.width() / 2, card.height() / 2).alpha() == 0
                   ? QString()
                   : QStringLiteral("the small target shows a face before the match");
    }
    const QImage wholeCard =
        paintedAsTheSceneGraphPaints(faces.card, faces.ratio, pixmap, [&](QPainter& p) {
            paintTargetCard(p, faces.card.boundingRect(), *match->target, match->shots,
                            faces.list.currentShot(), faces.card.colours());
        });
    if (const QString found = differences(card, wholeCard); !found.isEmpty()) {
        return QStringLiteral("the small target: ") + found;
    }
    return {};
}

void drag(QQuickItem& item, QPointF from, QPointF to) {
    QMouseEvent press(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&item, &press);
    QMouseEvent move(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&item, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, to, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(&item, &release);
}

}  // namespace

class TestShootingPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Home, End and the arrows move the focus; the page shows the focused shot's series, with
    // the sighting marker and only the score pane while it is the sighting series.
    void keysMoveTheFocusAndTheShownSeries() {
        Rig rig;
        uitest::SimulatedTarget target(rig);
        shootMatch(rig, target, 3, 2);
        ShootingPageModel& page = pageOf(rig);
        ShotListModel& list = *rig.app().shotList();
        QTRY_COMPARE(page.shownSeriesIndex(), 1);
        QVERIFY(!page.sightingMarkerVisible());
        QVERIFY(page.seriesPane()->visible());
        const int lastRow = list.currentRow();

        rig.key(Qt::Key_Home);
        QTRY_COMPARE(page.shownSeriesIndex(), 0);
        QVERIFY(page.sightingMarkerVisible());
        QVERIFY(page.scorePane()->visible());
        QVERIFY(!page.seriesPane()->visible());
        QVERIFY(!rig.item(QStringLiteral("seriesPane")));
        QCOMPARE(list.currentRow(), 1);

        rig.key(Qt::Key_Down);
        QTRY_COMPARE(list.currentRow(), 2);
        rig.key(Qt::Key_End);
        QTRY_COMPARE(list.currentRow(), lastRow);
        QCOMPARE(page.shownSeriesIndex(), 1);
        rig.key(Qt::Key_Up);
        QTRY_COMPARE(list.currentRow(), lastRow - 1);
        QVERIFY(rig.item(QStringLiteral("seriesPane")));
    }

    // Four taps on the series pane go round its four modes back to the first.
    void fourTapsOnTheSeriesPaneReturnToItsFirstMode() {
        Rig rig;
        uitest::SimulatedTarget target(rig);
        shootMatch(rig, target, 1, 1);
        CornerPaneModel& pane = *pageOf(rig).seriesPane();
        QTRY_VERIFY(rig.item(QStringLiteral("seriesPane")));
        QCOMPARE(pane.modeCount(), 4);
        const int first = pane.modeIndex();
        for (int tap = 1; tap <= 4; ++tap) {
            rig.click(rig.item(QStringLiteral("seriesPane")));
            QTRY_COMPARE(pane.modeIndex(), (first + tap) % 4);
        }
        QCOMPARE(pane.modeIndex(), first);
    }

    // The title opens the practice menu; "Event" hands over to the exercise sheet, which
    // marks the current face; picking another face starts a session on it.
    void exerciseSheetMarksTheCurrentFace() {
        Rig rig;
        ShootingPageModel& page = pageOf(rig);
        QTRY_VERIFY(page.hasSession());
        const QString current = page.exerciseNames().value(page.currentExerciseIndex());
        QVERIFY(!current.isEmpty());
        QVERIFY(page.headerTitle().contains(current));

        rig.click(rig.item(QStringLiteral("headerTitle")));
        rig.settleSheets();
        QCOMPARE(rig.openSheets(), 1);
        rig.click(rig.item(QStringLiteral("listSheetRow1")));
        QTRY_COMPARE(rig.item(QStringLiteral("listSheet"))->property("items").toList().size(),
                     page.exerciseNames().size());
        rig.settleSheets();
        QCOMPARE(rig.openSheets(), 1);
        const QVariantList items =
            rig.item(QStringLiteral("listSheet"))->property("items").toList();
        QStringList selected;
        for (const QVariant& item : items) {
            if (item.value<ListSheetItem>().selected) {
                selected << item.value<ListSheetItem>().label;
            }
        }
        QCOMPARE(selected, QStringList{current});

        const int other = page.currentExerciseIndex() == 0 ? 1 : 0;
        rig.click(rig.item(QStringLiteral("listSheetRow%1").arg(other)));
        QTRY_COMPARE(page.currentExerciseIndex(), other);
        QTRY_COMPARE(rig.openSheets(), 0);
        QVERIFY(page.headerTitle().contains(page.exerciseNames().value(other)));
    }

    // The start-match button shows while sighting, but never for a lane of a lane server,
    // whose server starts the match; the lane device's title opens no practice menu.
    void noStartMatchButtonForALane() {
        Rig rig;
        QTRY_VERIFY(pageOf(rig).hasSession());
        QTRY_VERIFY(rig.item(QStringLiteral("startMatchButton")));
        QVERIFY(rig.item(QStringLiteral("headerExpandIcon")));

        // A lane whose server is not there: the record is current all the same.
        provideDeviceConnectionHolder(rig.registry)
            .add(ConnectDevice{tavik::test::laneRecord(9, 3)});
        QTRY_VERIFY(!rig.item(QStringLiteral("startMatchButton")));
        QVERIFY(!rig.item(QStringLiteral("headerExpandIcon")));
        QVERIFY(pageOf(rig).headerTitle().startsWith(QStringLiteral("Lane 3 - ")));
        rig.click(rig.item(QStringLiteral("headerTitle")));
        QCOMPARE(rig.openSheets(), 0);
    }

    void facesPaintedThroughTheirImagesMatchAWholePaint_data() {
        QTest::addColumn<bool>("pixmap");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("software scene graph") << true << 1.0;
        QTest::newRow("software scene graph, ratio 2") << true << 2.0;
        QTest::newRow("hardware scene graph") << false << 1.0;
        QTest::newRow("hardware scene graph, ratio 1.5") << false << 1.5;
    }
    // Each face keeps an image of its face and older holes and paints a new shot into it. Through
    // a session (shots one by one, the focus moved back and forth and into another series, zoom,
    // pan, theme, display mode, size, pixel ratio, hiding, a new session) every paint of both
    // faces has the pixels of a whole paint of what they show. New shots, and a focus moved
    // outside the small target's series, go on in the image the faces have.
    void facesPaintedThroughTheirImagesMatchAWholePaint() {
        QFETCH(bool, pixmap);
        QFETCH(qreal, ratio);
        Faces faces(airPistolOfOneSeries());
        faces.ratio = ratio;
        int shot = 0;
        const auto fire = [&] { faces.fire(spot(shot++)); };
        const auto shotAt = [&](std::size_t index) { return faces.state.session.shots[index]; };

        enum Keeps { neither = 0, viewKeeps = 1, cardKeeps = 2, bothKeep = 3 };
        struct Step {
            const char* name;
            std::function<void()> act;
            // The images each face goes on with, and the faces under the holes each keeps
            // while its image is built again (what the faces keep, they keep also under
            // `keeps`).
            int keeps = neither;
            int facesKept = neither;
        };
        const std::vector<Step> steps{
            {"a new session", [] {}},
            {"the first sighting shot", fire, viewKeeps},
            {"a sighting shot", fire, viewKeeps},
            {"a sighting shot", fire, viewKeeps},
            {"a sighting shot on an earlier hole", fire, viewKeeps},
            {"a sighting shot", fire, viewKeeps},
            {"the focus on the second shot", [&] { faces.focus(shotAt(1)); }, neither, bothKeep},
            {"a sighting shot after the focus moved back", fire, viewKeeps},
            {"the focus on the second shot again", [&] { faces.focus(shotAt(1)); }, neither,
             bothKeep},
            {"the focus back on the last shot",
             [&] { faces.focus(faces.state.session.shots.back()); }, viewKeeps},
            {"the match started", [&] { faces.publish(startMatch(faces.state).second); }, neither,
             viewKeeps},
            {"the first match shot", fire, bothKeep},
            {"a match shot", fire, bothKeep},
            {"a match shot", fire, bothKeep},
            {"a match shot on an earlier hole", fire, bothKeep},
            {"a match shot", fire, bothKeep},
            {"a match shot", fire, bothKeep},
            {"the focus on a sighting shot", [&] { faces.focus(shotAt(2)); }, cardKeeps, bothKeep},
            {"the focus on an early match shot", [&] { faces.focus(shotAt(7)); }, neither,
             bothKeep},
            {"the focus back on the last shot",
             [&] { faces.focus(faces.state.session.shots.back()); }, bothKeep},
            {"zoomed in about the centre",
             [&] {
                 const QPointF pan = faces.view.pan();
                 faces.view.zoomBy(1.6, faces.view.boundingRect().center());
                 QVERIFY(faces.view.zoom() > 1.0);
                 QCOMPARE(faces.view.pan(), pan);
             },
             cardKeeps},
            {"a shot while zoomed in", fire, bothKeep},
            {"panned",
             [&] {
                 const double zoom = faces.view.zoom();
                 const QPointF pan = faces.view.pan();
                 drag(faces.view, {130, 95}, {110, 80});
                 QCOMPARE(faces.view.zoom(), zoom);
                 QVERIFY(faces.view.pan() != pan);
             },
             cardKeeps},
            {"a shot while panned", fire, bothKeep},
            {"the dark theme",
             [&] { faces.theme.setTheme(AppTheme::build(TavikThemeType::dark), false); }},
            {"a shot in the dark theme", fire, bothKeep},
            {"one shot at a time on the big face",
             [&] { faces.display(ShotDisplayMode::singleShot); }, cardKeeps},
            {"a shot shown alone", fire, bothKeep},
            {"the whole series on the big face",
             [&] { faces.display(ShotDisplayMode::wholeSerie); }, cardKeeps},
            {"both faces resized",
             [&] {
                 faces.view.setSize({301.5, 207.25});
                 faces.card.setSize({96.5, 96.5});
             }},
            {"a shot after the resize", fire, bothKeep},
            // The same pixels on the screen, a face fitted a little smaller.
            {"resized by a fraction of a pixel",
             [&] {
                 faces.view.setSize({301.7, 207.25});
                 faces.card.setSize({96.7, 96.5});
             }},
            {"another pixel ratio", [&] { faces.ratio += 0.5; }},
            {"a shot at the new ratio", fire, bothKeep},
            {"hidden and shown again",
             [&] {
                 faces.view.setVisible(false);
                 faces.card.setVisible(false);
                 QVERIFY(faces.view.faceLayer().empty());
                 QVERIFY(faces.card.faceLayer().empty());
                 faces.view.setVisible(true);
                 faces.card.setVisible(true);
             }},
            // More shots than before, none where the old ones were: an image that took the new
            // list for the old one with shots appended would show the old holes.
            {"a new session with more shots",
             [&] {
                 SessionState next = startMatch(SessionState{newSession(faces.face), false}).second;
                 for (int n = 0; n < shot + 4; ++n) {
                     next = fireAt(next, spot(n, 1.3));
                 }
                 faces.publish(next);
             },
             neither, bothKeep},
            {"a shot in the new session", [&] { faces.fire(spot(shot++, 1.3)); }, bothKeep},
        };

        for (const Step& step : steps) {
            const std::size_t viewBuilds = faces.view.faceLayer().builds();
            const std::size_t cardBuilds = faces.card.faceLayer().builds();
            const std::size_t viewFaces = faces.view.faceLayer().faceBuilds();
            const std::size_t cardFaces = faces.card.faceLayer().faceBuilds();
            step.act();
            if (QTest::currentTestFailed()) {
                qWarning("at \"%s\"", step.name);
                return;
            }
            const QString found = layeredAgainstWhole(faces, pixmap);
            QVERIFY2(found.isEmpty(),
                     qPrintable(
                         QStringLiteral("after \"%1\": %2").arg(QLatin1String(step.name), found)));
            if (step.keeps & viewKeeps) {
                QVERIFY2(faces.view.faceLayer().builds() == viewBuilds, step.name);
                // A shot or a focus move in the image the face goes on with changes the pixels
                // around a hole or two.
                const QRect around = faces.changed.boundingRect();
                QVERIFY2(!around.isEmpty() &&
                             around.width() * around.height() * 4 <
                                 faces.view.shown().width() * faces.view.shown().height(),
                         step.name);
            }
            if (step.keeps & cardKeeps) {
                QVERIFY2(faces.card.faceLayer().builds() == cardBuilds, step.name);
            }
            if ((step.keeps | step.facesKept) & viewKeeps) {
                QVERIFY2(faces.view.faceLayer().faceBuilds() == viewFaces, step.name);
            }
            if ((step.keeps | step.facesKept) & cardKeeps) {
                QVERIFY2(faces.card.faceLayer().faceBuilds() == cardFaces, step.name);
            }
        }
    }
};

QTEST_MAIN(TestShootingPage)
#include "test_shooting_page.moc"
