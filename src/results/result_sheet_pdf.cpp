/*
 * Lays a shooting session out on A4 pages and draws it through QPainter into a PDF, straight to a
 * device or by way of memory to a file. Positions are kept in millimetres from the corner inside
 * the margins and turned into device units only at the moment of drawing. The first page takes the
 * header, the face and the summary. Series tables are then placed as blocks, and all of them are
 * placed before the first is painted, since each footer states the total number of pages. A
 * progress page may close the sheet.
 */
#include "results/result_sheet_pdf.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "results/export_file.h"
#include "results/group_figures.h"
#include "results/progress_plot.h"
#include "results/result_texts.h"
#include "results/shot_timing.h"
#include "session/number_format.h"
#include "session/session_rules.h"
#include "targets/target_colours.h"
#include "targets/target_face_painter.h"
#include "targets/target_view_geometry.h"

namespace tavik {

namespace {

namespace texts = result_texts;

constexpr int kDpi = 300;
const QString kFontFamily = QStringLiteral("Lato");

// Millimetres on the page to the writer's device units.
double mm(double value) {
    // Inverse of the factor in textWidth: 25.4 mm is 300 units, so a 4.6 mm row is about 54.3
    // units. It holds only while the writer's resolution is kDpi, which writeResultSheetPdf sets.
    return value * kDpi / 25.4;
}

// Sizes in millimetres.
constexpr double kPageWidth = 180.0;  // A4 less 15 mm margins
constexpr double kPageHeight = 267.0;
constexpr double kFooter = 8.0;
constexpr double kFaceSize = 92.0;
constexpr double kRow = 4.6;
constexpr double kBlockTitle = 6.5;
constexpr double kBlockWidth = 56.0;
// What three blocks leave of the page width, shared by the two gaps between them: (180 - 168) / 2
// = 6 mm.
constexpr double kBlockGap = (kPageWidth - 3 * kBlockWidth) / 2;
constexpr double kRowGap = 6.0;
// The group's detail: a square beside the match summary.
constexpr double kDetailSize = 36.0;
constexpr double kDetailGap = 4.0;

const QColor kInk(0x13, 0x13, 0x13);
const QColor kMuted(0x6B, 0x6B, 0x75);
const QColor kRule(0xC8, 0xC8, 0xCE);
const QColor kShade(0xF1, 0xF1, 0xF4);
const QColor kWarning(0xB0, 0x3A, 0x2E);

// Lato is in the program's resources; the window registers it, a sheet printed without the
// window does it here.
void ensureFont() {
    // Once the family is known, from the window or from an earlier sheet, the files are not
    // registered again.
    if (QFontDatabase::families().contains(kFontFamily)) {
        return;
    }
    for (const char* face : {":/fonts/Lato-Regular.ttf", ":/fonts/Lato-Bold.ttf"}) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    }
}

// Sizes are in points, so the device's resolution scales them and they need no mm(). The family
// has to be registered first, which is why ensureFont runs before anything is drawn; otherwise Qt
// would substitute another font.
QFont font(double points, bool bold = false) {
    QFont f(kFontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Copies the shots into contiguous memory, which the figures and timing functions need for their
// spans. Keep the copy in a named variable for as long as a span on it is in use.
std::vector<Shot> shotsOf(const ShotList& list) {
    return {list.begin(), list.end()};
}

// A position to a tenth of a millimetre; a dash where the target could not measure it.
QString millimetreText(double value) {
    return std::isfinite(value) ? oneDecimalText(value) : QStringLiteral("—");
}

// A series as printed: its rows may be split over several blocks when they do not fit a page.
struct Block {
    const Series* series = nullptr;
    std::size_t firstShot = 0;
    std::size_t shotCount = 0;
    bool last = true;  // carries the series' totals
    int page = 0;
    double x = 0.0;
    double y = 0.0;
};

// Totals and inner tens (match series only); extreme spread, mean radius; duration, average
// and longest time between shots.
constexpr int kMostFooterLines = 2 + 2 + 3;

// Has to match the number of line() calls at the end of paintBlock: 7 for a match series, 5 for
// sighting shots, which have no total and no inner tens.
int footerLines(const Series& series) {
    return kMostFooterLines - (series.isMatch ? 0 : 2);
}

// A time figure, or nothing where the recording cannot tell it.
QString timeText(const std::optional<std::int64_t>& milliseconds) {
    return milliseconds ? texts::timeSpan(*milliseconds) : QString();
}

// Mirrors the steps paintBlock takes down the page, so a change in one needs the same change in
// the other. A match series of 10 shots takes 6.5 + 4.6 + 46 + 32.2 + 1.5 = 90.8 mm; a block that
// continues in another has no footer and stops after its rows.
double blockHeight(const Block& block) {
    double height = kBlockTitle + kRow + static_cast<double>(block.shotCount) * kRow;
    if (block.last) {
        height += static_cast<double>(footerLines(*block.series)) * kRow + 1.5;
    }
    return height;
}

// Draws one sheet with a single call of write(). It keeps references only, so the sheet, the
// writer and the painter have to outlive it. Two members carry results between steps: paintHeader
// sets m_headerBottom for the face section, and write() sets m_pageCount for the footers.
class SheetWriter {
public:
    SheetWriter(const ResultSheet& sheet, QPdfWriter& writer, QPainter& painter)
        : m_sheet(sheet), m_session(sheet.state.session), m_writer(writer), m_painter(painter) {}

    void write() {
        paintHeader();
        // paintHeader has to come first: headerBottom() is 0 until it has run, and the face would
        // be drawn over the title.
        const double sectionBottom = paintFaceAndSummary(headerBottom());
        const std::vector<Block> blocks = layoutBlocks(sectionBottom + 8.0);
        // Pages count from 0 and never decrease along the blocks, so the last block's page gives
        // the count: blocks ending on page 1 with a progress page make 2 + 1 = 3. With no blocks
        // the first page still counts. This has to be known before the first footer.
        m_pageCount = (blocks.empty() ? 1 : blocks.back().page + 1) + (hasProgressPage() ? 1 : 0);
        int page = 0;
        for (const Block& block : blocks) {
            // The page being left gets its footer before newPage(), as there is no way back to it.
            // When even the first row of blocks did not fit under the summary, its page is 1 and
            // this closes the first page before any block is painted.
            while (page < block.page) {
                paintFooter(page);
                m_writer.newPage();
                ++page;
                paintRunningHeader();
            }
            paintBlock(block);
        }
        // The loop puts a footer only on pages it leaves, so the last page with blocks, or the
        // first page when there are none, gets its footer here.
        paintFooter(page);
        if (hasProgressPage()) {
            m_writer.newPage();
            ++page;
            paintRunningHeader();
            paintProgressPage();
            paintFooter(page);
        }
    }

private:
    // Text at (x, y) mm, y being the top of the line box; right-aligned to x when asked.
    void text(double x, double y, double width, const QString& value, const QFont& f,
              const QColor& colour = kInk, Qt::Alignment align = Qt::AlignLeft) {
        // Font and pen are set on each call, so callers need not care what an earlier drawing step
        // left in the painter.
        m_painter.setFont(f);
        m_painter.setPen(colour);
        m_painter.drawText(QRectF(mm(x), mm(y), mm(width), mm(kRow + 2)),
                           align | Qt::AlignTop | Qt::TextSingleLine, value);
    }

    // The width of a line of text in millimetres.
    [[nodiscard]] double textWidth(const QString& value, const QFont& f) const {
        // Measured against the writer rather than the screen, so the advance comes in the units of
        // the page; 300 of them make 25.4 mm.
        return QFontMetricsF(f, &m_writer).horizontalAdvance(value) * 25.4 / kDpi;
    }

    void rule(double x, double y, double width, const QColor& colour = kRule) {
        m_painter.setPen(QPen(colour, mm(0.25)));
        m_painter.drawLine(QPointF(mm(x), mm(y)), QPointF(mm(x + width), mm(y)));
    }

    double headerBottom() const { return m_headerBottom; }

    // The short form of the interface language, as the recorded sessions' list writes it.
    QString dateText() const {
        return QLocale(m_sheet.localeCode)
            .toString(m_sheet.startedAt.toLocalTime(), QLocale::ShortFormat);
    }

    // Title, the four facts and the warnings; the face section starts at headerBottom().
    void paintHeader() {
        text(0, 0, kPageWidth, texts::sheetTitle(), font(18, true));
        const QString shooter =
            shooterLabel(m_session.shooterName, m_session.shooterNumber).trimmed();
        const QString none = QStringLiteral("—");
        const QString faceName = m_session.target ? m_session.target->name : none;
        const QString date = m_sheet.startedAt.isValid() ? dateText() : none;
        const double top = 11.0;
        // One label with its value 24 mm to the right. The second column starts at 90, so its
        // values end at 90 + 24 + 66 = 180, the page's edge. An empty value prints as a dash, so
        // that the label does not stand alone.
        const auto fact = [&](double x, double y, const QString& label, const QString& value) {
            text(x, y, 28, label, font(9), kMuted);
            text(x + 24, y, 66, value.isEmpty() ? none : value, font(10, true));
        };
        fact(0, top, texts::shooter(), shooter);
        fact(0, top + 5.5, texts::face(), faceName);
        fact(90, top, texts::date(), date);
        fact(90, top + 5.5, texts::device(), m_sheet.device);
        // Each warning moves the closing rule 5 mm down, and the rest of the page with it:
        // headerBottom() is 27.5 mm without warnings, 32.5 with one and 37.5 with both.
        double y = top + 12.5;
        if (m_sheet.edited) {
            text(0, y, kPageWidth, texts::editedWarning(), font(9, true), kWarning);
            y += 5.0;
        }
        if (m_sheet.unfinished) {
            text(0, y, kPageWidth, texts::unfinishedNote(), font(9), kMuted);
            y += 5.0;
        }
        rule(0, y, kPageWidth, kInk);
        m_headerBottom = y + 4.0;
    }

    void paintRunningHeader() {
        QStringList parts{shooterLabel(m_session.shooterName, m_session.shooterNumber).trimmed(),
                          m_session.target ? m_session.target->name : QString(),
                          m_sheet.startedAt.isValid() ? dateText() : QString()};
        // Empty parts go before the join; a session without a face would otherwise leave two
        // separators in a row.
        parts.removeAll(QString());
        const QString line = parts.join(QStringLiteral("  ·  "));
        text(0, 0, kPageWidth, line, font(9), kMuted);
        rule(0, 6, kPageWidth);
    }

    // Takes the page counted from 0 and prints it counted from 1. The rule lies at 260.5 mm, below
    // the 257 mm where layoutBlocks stops, so tables do not run into it. m_pageCount has to be set
    // by now.
    void paintFooter(int page) {
        const double y = kPageHeight - kFooter + 3;
        rule(0, y - 1.5, kPageWidth);
        text(0, y, 90, texts::madeBy(QStringLiteral(TAVIK_VERSION)), font(8), kMuted);
        text(90, y, 90, texts::page(page + 1, m_pageCount), font(8), kMuted, Qt::AlignRight);
    }

    // The face with every shot beside the match summary, the group, the sight correction and the
    // group's detail; returns the section's bottom.
    double paintFaceAndSummary(double top) {
        // Without a face the square stays blank, but its height is still kept by the value
        // returned at the end.
        if (m_session.target) {
            m_painter.save();
            m_painter.setFont(font(10));
            const std::vector<Shot> shots = shotsOf(m_session.shots);
            // As the shot list's series cards show it: zoomed to the scoring area.
            paintTargetCard(m_painter, QRectF(mm(0), mm(top), mm(kFaceSize), mm(kFaceSize)),
                            *m_session.target, shots, std::optional<Shot>(),
                            TargetColours::light());
            m_painter.restore();
        }
        const double x = kFaceSize + 8.0;
        const double width = kPageWidth - x;
        double y = top;
        // The match's lines share their rows with the group's detail at the right.
        double lineWidth = width;
        // A label with its value at the right; a value that does not fit beside its label goes
        // to a line of its own.
        const auto line = [&](const QString& label, const QString& value) {
            // The lambdas hold lineWidth and y by reference: narrowing or restoring lineWidth
            // below changes the lines drawn from then on, and each call leaves y at the top of the
            // next line.
            text(x, y, lineWidth, label, font(10), kMuted);
            // The 2 mm is the least gap between label and value. Beside the detail a line has 40
            // mm, so a 25 mm label with a 14 mm value needs 41 and the value drops 5.5 mm to the
            // next line, still right-aligned.
            if (textWidth(label, font(10)) + textWidth(value, font(10, true)) + 2.0 > lineWidth) {
                y += 5.5;
            }
            text(x, y, lineWidth, value, font(10, true), kInk, Qt::AlignRight);
            y += 5.5;
        };
        const auto heading = [&](const QString& title) {
            text(x, y, lineWidth, title, font(12, true));
            y += 6.5;
            rule(x, y - 1.2, lineWidth);
            y += 0.8;
        };

        // Both conditions are needed, as matchSeries is dereferenced below. When either fails, the
        // group and its detail are made from all the session's shots instead of the match's.
        const bool isMatch = m_sheet.state.isMatch && m_session.matchSeries;
        const std::vector<Shot> groupShots =
            shotsOf(isMatch ? m_session.matchSeries->shots : m_session.shots);
        const std::optional<GroupFigures> figures = groupFigures(std::span<const Shot>(groupShots));
        double detailBottom = top;
        // paintGroupDetail dereferences the face, so it is drawn only with one. The lines beside
        // it then shrink to 144 - 4 - 100 = 40 mm; without a detail they keep the full 80.
        if (figures && m_session.target) {
            const double detailX = kPageWidth - kDetailSize;
            lineWidth = detailX - kDetailGap - x;
            text(detailX, top, kDetailSize, texts::groupDetail(), font(9), kMuted);
            paintGroupDetail(QRectF(mm(detailX), mm(top + 5.0), mm(kDetailSize), mm(kDetailSize)),
                             groupShots);
            detailBottom = top + 5.0 + kDetailSize;
        }

        heading(texts::match());
        if (isMatch) {
            // A match without totals yet prints zeros rather than leaving its lines out.
            const ScoreTotals totals = m_session.matchSeries->totals.value_or(ScoreTotals{});
            line(texts::seriesCount(), wholeText(matchSeriesCount(m_session)));
            line(texts::shotCount(), wholeText(matchShotCount(m_session)));
            line(texts::decimalTotal(), oneDecimalText(totals.decimalSum));
            line(texts::integerTotal(), wholeText(totals.integerSum));
            line(texts::innerTens(), wholeText(totals.innerTenCount));
            if (const auto elapsed = matchElapsed(*m_session.matchSeries)) {
                line(texts::matchTime(), texts::timeSpan(*elapsed));
            }
        } else {
            m_painter.save();
            m_painter.setFont(font(10));
            m_painter.setPen(kMuted);
            const QRectF box(mm(x), mm(y), mm(lineWidth), mm(17));
            m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                               texts::noMatch());
            m_painter.restore();
            y += 17.0;
        }
        // The group goes below whichever reaches lower, the match's lines or the detail, which
        // ends 41 mm under the section's top. Only from there on is the full width free again.
        y = std::max(y, detailBottom) + 4.0;
        lineWidth = width;
        heading(texts::group());
        line(texts::hits(), wholeText(figures ? figures->hitCount : 0));
        if (figures) {
            // Both coordinates share one unit: means of 1.2 and 0.5 give "x 1.2, y 0.5 mm", then a
            // comma and the direction. A coordinate that is not finite becomes a dash.
            line(texts::meanPointOfImpact(),
                 texts::millimetres(
                     QStringLiteral("x %1, y %2")
                         .arg(millimetreText(figures->meanX), millimetreText(figures->meanY))) +
                     QStringLiteral(", ") + texts::directionName(figures->meanDirection));
            line(texts::meanRadius(), texts::millimetres(oneDecimalText(figures->meanRadius)));
            line(texts::extremeSpread(),
                 texts::millimetres(oneDecimalText(figures->extremeSpread)));
        }
        if (const std::optional<QString> correction = sightingCorrection()) {
            y += 4.0;
            heading(texts::sightCorrection());
            m_painter.save();
            m_painter.setFont(font(10));
            m_painter.setPen(kInk);
            const QRectF box(mm(x), mm(y), mm(width), mm(11));
            m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                               texts::sighting() + QStringLiteral(": ") + *correction);
            m_painter.restore();
            y += 11.0;
        }
        // The tables start below both columns. The left one counts with its full 92 mm, so a short
        // summary cannot pull them up into the face.
        return std::max(top + kFaceSize, y);
    }

    // Asked once for the page count and again when the page is painted; both have to get the same
    // answer or the footers would state a wrong total. One point alone makes no progress to plot.
    [[nodiscard]] bool hasProgressPage() const { return m_sheet.progress.points.size() > 1; }

    // The face's progress: the plot of its sessions' averages, this session's point marked, and
    // the sessions in a table under it.
    void paintProgressPage() {
        const SessionProgress& progress = m_sheet.progress;
        double y = 10.0;
        text(0, y, kPageWidth, texts::progress(), font(14, true));
        y += 8.0;
        text(0, y, kPageWidth, texts::progressCaption(), font(10), kMuted);
        y += 7.0;

        // The plot takes its sizes in device units, hence mm() on each. Fonts stay in points.
        ProgressPlotStyle style;
        style.font = font(9);
        style.grid = kRule;
        style.label = kMuted;
        style.axis = kInk;
        style.line = kInk;
        style.chosenRing = kInk;
        style.chosenFill = Qt::white;
        style.lineWidth = mm(0.5);
        style.pointRadius = mm(0.9);
        style.chosenRadius = mm(1.8);
        style.inset = mm(4);
        style.labelGap = mm(1.5);
        style.edge = mm(0.5);
        const QLocale locale(m_sheet.localeCode);
        // The locale is captured by value, so the function does not depend on this method's local
        // variable.
        style.dateText = [locale](std::int64_t at) {
            return locale.toString(QDateTime::fromMSecsSinceEpoch(at).toLocalTime().date(),
                                   QLocale::ShortFormat);
        };
        const double plotHeight = 80.0;
        paintProgressPlot(m_painter, QRectF(mm(0), mm(y), mm(kPageWidth), mm(plotHeight)), progress,
                          m_sheet.progressPoint, style, &m_writer);
        y += plotHeight + 8.0;

        // The sessions, newest first, as many as the page holds.
        text(0, y, 60, texts::date(), font(9), kMuted);
        text(60, y, 40, texts::shotCount(), font(9), kMuted, Qt::AlignRight);
        text(100, y, 40, texts::average(), font(9), kMuted, Qt::AlignRight);
        y += kRow;
        rule(0, y, 140);
        y += 0.8;
        // The lowest top a row may have and still end above the footer: 267 - 8 - 2 - 4.6 = 252.4
        // mm. The first row is at 118.4, so 30 sessions fit; older ones are left out of the table,
        // though the plot is given all of them.
        const double bottom = kPageHeight - kFooter - 2.0 - kRow;
        for (auto point = progress.points.rbegin(); point != progress.points.rend(); ++point) {
            if (y > bottom) {
                break;
            }
            // Compares addresses, as a reverse iterator has no index at hand. The test for -1 has
            // to come first, because the cast would turn it into a huge index; any other value has
            // to be below the number of points.
            const bool chosen =
                m_sheet.progressPoint >= 0 &&
                &*point == &progress.points[static_cast<std::size_t>(m_sheet.progressPoint)];
            const QFont f = font(10, chosen);
            text(0, y, 60,
                 QLocale(m_sheet.localeCode)
                     .toString(QDateTime::fromMSecsSinceEpoch(point->startedAt).toLocalTime(),
                               QLocale::ShortFormat),
                 f);
            text(60, y, 40, wholeText(point->rings.shots), f, kInk, Qt::AlignRight);
            text(100, y, 40, QString::number(point->average, 'f', 2), f, kInk, Qt::AlignRight);
            y += kRow;
        }
    }

    // The sight correction after the sighting shots, with the sight's click value; none without
    // one, or without a sighting hit.
    [[nodiscard]] std::optional<QString> sightingCorrection() const {
        if (!m_sheet.sightClick || !usable(*m_sheet.sightClick)) {
            return std::nullopt;
        }
        // The first series that is not a match series stands for the sighting shots; a later one
        // would not be looked at.
        const auto sighting = std::find_if(m_session.series.begin(), m_session.series.end(),
                                           [](const Series& s) { return !s.isMatch; });
        if (sighting == m_session.series.end()) {
            return std::nullopt;
        }
        const std::vector<Shot> shots = shotsOf(sighting->shots);
        const auto correction =
            tavik::sightCorrection(groupFigures(std::span<const Shot>(shots)), m_sheet.sightClick);
        if (!correction) {
            return std::nullopt;
        }
        return sightCorrectionText(*correction);
    }

    // The face around the group's hits, enlarged to fill `area` (device units), framed.
    void paintGroupDetail(const QRectF& area, const std::vector<Shot>& shots) {
        std::vector<QPointF> points;
        // The largest finite calibre among the shots sets the margin, 9 mm for a 4.5 mm hole. An
        // infinite value would make the margin infinite. If no shot has a finite calibre, the
        // margin is 0.
        double calibre = 0.0;
        for (const GroupPoint& hit : hitsOf(std::span<const Shot>(shots))) {
            points.emplace_back(hit.x, hit.y);
        }
        for (const Shot& shot : shots) {
            if (std::isfinite(shot.caliber)) {
                calibre = std::max(calibre, shot.caliber);
            }
        }
        // Two calibres around the holes: a tight group still shows the rings it lies in.
        const ViewPlacement placement =
            detailPlacement(*m_session.target, area, points, 2.0 * calibre);
        m_painter.save();
        m_painter.setFont(font(10));
        paintTargetView(m_painter, area, *m_session.target, shots, std::optional<Shot>(),
                        placement.zoom, placement.pan, TargetColours::light());
        m_painter.restore();
        m_painter.save();
        m_painter.setPen(QPen(kRule, mm(0.25)));
        // The frame is drawn after the face, so a brush left in the painter would fill the square
        // and hide the detail.
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(area);
        m_painter.restore();
    }

    // Where each block of each series goes: three to a row, a new page when a row does not
    // fit, a series too long for a page cut into blocks that do.
    std::vector<Block> layoutBlocks(double firstTop) const {
        const double bottom = kPageHeight - kFooter - 2.0;
        const double laterTop = 10.0;
        // Shots that fit in one block on a page of its own, with the longest footer allowed for:
        // (257 - 10 - 6.5 - 4.6 - 32.2 - 2) / 4.6 = 43.8, cut to 43. This guarantees that a row
        // moved to a new page fits there, so the placing below never has to try twice.
        const auto maxRows = static_cast<std::size_t>(
            (bottom - laterTop - kBlockTitle - kRow - kMostFooterLines * kRow - 2.0) / kRow);
        std::vector<Block> blocks;
        for (const Series& series : m_session.series) {
            const std::size_t count = series.shots.size();
            if (count == 0 && series.isMatch) {
                continue;  // opened and not shot yet
            }
            std::size_t first = 0;
            // The body runs at least once, so a sighting series without shots still gets a block
            // with its title and footer. A series of 50 shots gives blocks of 43 and 7, and only
            // the second is marked last. Each block points into the session's series, which must
            // not change until the blocks are painted.
            do {
                Block block;
                block.series = &series;
                block.firstShot = first;
                block.shotCount = std::min(maxRows, count - first);
                first += block.shotCount;
                block.last = first >= count;
                blocks.push_back(block);
            } while (first < count);
        }

        int page = 0;
        double y = firstTop;
        for (std::size_t i = 0; i < blocks.size(); i += 3) {
            const std::size_t end = std::min(i + 3, blocks.size());
            // The three blocks of a row share one top and move to a new page together, so the
            // tallest decides both whether the row fits and where the next row starts.
            double height = 0.0;
            for (std::size_t k = i; k < end; ++k) {
                height = std::max(height, blockHeight(blocks[k]));
            }
            if (y + height > bottom) {
                ++page;
                y = laterTop;
            }
            for (std::size_t k = i; k < end; ++k) {
                blocks[k].page = page;
                // Gives 0, 62 and 124 mm; the third block ends at 180, the page's right edge.
                blocks[k].x = static_cast<double>(k - i) * (kBlockWidth + kBlockGap);
                blocks[k].y = y;
            }
            y += height + kRowGap;
        }
        return blocks;
    }

    void paintBlock(const Block& block) {
        const Series& series = *block.series;
        const double x = block.x;
        double y = block.y;
        const QString title = series.isMatch ? texts::series(series.index) : texts::sighting();
        text(x, y, kBlockWidth, title, font(11, true));
        y += kBlockTitle;

        // Columns: number, score, x, y.
        const double columns[] = {0.0, 11.0, 26.0, 41.0};
        const double widths[] = {9.0, 13.0, 14.0, 14.0};
        const auto row = [&](const QString(&cells)[4], const QFont& f, const QColor& colour) {
            for (int c = 0; c < 4; ++c) {
                text(x + columns[c], y, widths[c], cells[c], f, colour, Qt::AlignRight);
            }
        };
        const QString head[4] = {texts::shotNumberColumn(), texts::scoreColumn(), texts::xColumn(),
                                 texts::yColumn()};
        row(head, font(8), kMuted);
        y += kRow;
        rule(x, y - 0.4, kBlockWidth);
        for (std::size_t i = block.firstShot; i < block.firstShot + block.shotCount; ++i) {
            const Shot& shot = series.shots[i];
            // Counted from the block's first shot, so each block starts with a plain row even
            // where it continues a series. The shade has to go down before the text, which it
            // would otherwise cover.
            if ((i - block.firstShot) % 2 == 1) {
                m_painter.fillRect(QRectF(mm(x), mm(y), mm(kBlockWidth), mm(kRow)), kShade);
            }
            const QString cells[4] = {wholeText(shot.number), shotScoreText(shot.score),
                                      millimetreText(shot.x), millimetreText(shot.y)};
            row(cells, font(9), kInk);
            y += kRow;
        }
        // Totals and figures belong to the whole series, so a block that continues in another ends
        // with its rows, as blockHeight reckons.
        if (!block.last) {
            return;
        }
        rule(x, y + 0.4, kBlockWidth, kInk);
        y += 1.5;
        // Label and value share one line box, left and right, and each call takes one row. A
        // figure that is missing keeps its line with an empty value, so the number of lines stays
        // what footerLines says.
        const auto line = [&](const QString& label, const QString& value, bool strong) {
            text(x, y, kBlockWidth, label, font(9), kMuted);
            text(x, y, kBlockWidth, value, font(9, strong), kInk, Qt::AlignRight);
            y += kRow;
        };
        if (series.isMatch) {
            const ScoreTotals totals = series.totals.value_or(ScoreTotals{});
            line(texts::total(),
                 QStringLiteral("%1  (%2)")
                     .arg(oneDecimalText(totals.decimalSum), wholeText(totals.integerSum)),
                 true);
            line(texts::innerTens(), wholeText(totals.innerTenCount), false);
        }
        // Taken over all the series' shots, not just the rows of this block, so a split series
        // still gets figures for the whole.
        const std::vector<Shot> shots = shotsOf(series.shots);
        const std::optional<GroupFigures> figures = groupFigures(std::span<const Shot>(shots));
        line(texts::extremeSpread(),
             figures ? texts::millimetres(oneDecimalText(figures->extremeSpread)) : QString(),
             false);
        line(texts::meanRadius(),
             figures ? texts::millimetres(oneDecimalText(figures->meanRadius)) : QString(), false);
        const ShotTiming timing = shotTiming(std::span<const Shot>(shots));
        line(texts::duration(), timeText(timing.duration), false);
        line(texts::averageBetweenShots(), timeText(timing.averageGap), false);
        line(texts::longestBetweenShots(), timeText(timing.longestGap), false);
    }

    const ResultSheet& m_sheet;
    const Session& m_session;
    QPdfWriter& m_writer;
    QPainter& m_painter;
    double m_headerBottom = 0.0;
    int m_pageCount = 1;
};

}  // namespace

// Resolution and page layout are set before the painter begins, so that the first page already has
// them. The painter is declared after the writer and so is destroyed before it. A false result
// comes from begin() or from end(), which finishes the document; by then out may already hold part
// of it.
bool writeResultSheetPdf(const ResultSheet& sheet, QIODevice& out) {
    ensureFont();
    QPdfWriter writer(&out);
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    writer.setCreator(texts::madeBy(QStringLiteral(TAVIK_VERSION)));
    writer.setTitle(texts::sheetTitle());
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    SheetWriter(sheet, writer, painter).write();
    return painter.end();
}

void saveResultSheetPdf(const ResultSheet& sheet, const QString& path) {
    // Drawn in memory first: a sheet is small, and the file then sees one write of a whole
    // sheet, whatever the PDF writer does with its device.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    // A sheet that fails here throws before path is touched, so a file already there stays as it
    // was.
    if (!writeResultSheetPdf(sheet, buffer)) {
        throw ExportFailure(
            result_texts::cannotWrite(QDir::toNativeSeparators(path), result_texts::notDrawn()));
    }
    buffer.close();
    saveExport(path, pdf);
}

}  // namespace tavik
