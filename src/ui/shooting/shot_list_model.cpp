/*
 * Presents the session as one flat list of rows, a block of header, shots and footer for each
 * series, with the geometry, summary and group figures that go with it. A new session state enters
 * through setSessionState, which either inserts rows into the present list or resets it. Both ways
 * keep m_firstRows, m_blockTops, m_rowCount and m_current in step with the rows announced to
 * views, and the row lookups, data and the scroll geometry read those caches. User choices leave
 * through the commands or the click value functions and do not touch the rows.
 */
#include "ui/shooting/shot_list_model.h"

#include <QPointer>
#include <algorithm>
#include <span>
#include <vector>

#include "core/logging.h"
#include "results/group_figures.h"
#include "results/result_texts.h"
#include "results/shot_timing.h"
#include "session/number_format.h"
#include "session/session_rules.h"
#include "settings/app_texts.h"
#include "ui/shooting/shooting_page_rules.h"
#include "ui/shooting/shooting_texts.h"
#include "ui/shooting/shot_list_rules.h"

namespace tavik {

namespace {

QString iconUrl(ShotDirection direction) {
    return QStringLiteral("qrc:/") + iconPath(direction);
}

QString kindName(ShotListModel::RowKind kind) {
    switch (kind) {
        case ShotListModel::RowKind::header:
            return QStringLiteral("header");
        case ShotListModel::RowKind::shot:
            return QStringLiteral("shot");
        case ShotListModel::RowKind::footer:
            return QStringLiteral("footer");
    }
    return {};
}

QString alignmentName(ShotListScrollAlignment alignment) {
    switch (alignment) {
        case ShotListScrollAlignment::none:
            return QStringLiteral("none");
        case ShotListScrollAlignment::forceMinScrollOffset:
            return QStringLiteral("forceMinScrollOffset");
        case ShotListScrollAlignment::forceMaxScrollOffset:
            return QStringLiteral("forceMaxScrollOffset");
    }
    return {};
}

// Rows of a series block: header, one per shot, footer.
int rowsOf(const Series& series) {
    // An empty series still takes two rows and one with 10 shots takes 12. shotRowsOf subtracts
    // the same 2, so the two have to change together.
    return static_cast<int>(series.shots.size()) + 2;
}

}  // namespace

ShotListModel::ShotListModel(const AppTexts& texts, ShootingCommands commands, QObject* parent)
    : QAbstractListModel(parent), m_texts(texts), m_commands(std::move(commands)) {
    // Texts are made on request, so a new language only needs signals: the pinned header repeats a
    // series label, and the rows give theirs under the two roles named here. The row count is
    // tested first because an empty model has no index to name.
    connect(&texts, &AppTexts::languageChanged, this, [this] {
        Q_EMIT textsChanged();
        Q_EMIT pinnedChanged();
        updateSummary();  // the match time's unit
        if (m_rowCount > 0) {
            Q_EMIT dataChanged(index(0), index(m_rowCount - 1), {Qt::DisplayRole, SeriesLabelRole});
        }
    });
    updateSummary();
}

void ShotListModel::setSessionState(const std::optional<SessionState>& state) {
    // Inserting rows lets a view keep its other rows, but it is right only when the new state
    // extends the old one. The first state, a cleared state and a new session all go through the
    // reset.
    if (state && m_state && continues(*m_state, *state)) {
        update(*state);
    } else {
        reset(state);
    }
    Q_EMIT pinnedChanged();
}

void ShotListModel::setPinnedOffset(qreal offset) {
    if (offset == m_pinnedOffset) {
        return;
    }
    m_pinnedOffset = offset;
    Q_EMIT pinnedChanged();
}

// Tells whether next can be reached from old by adding shots to the last series and series after
// it, which is the one kind of change update can express. An empty old list is exempt from the
// storage tests, as it has no elements that could be shared. A false answer is always correct for
// the rows and costs a full reset.
bool ShotListModel::continues(const SessionState& old, const SessionState& next) {
    const Session& was = old.session;
    const Session& is = next.session;
    if (was.target != is.target || was.series.empty() || is.series.size() < was.series.size() ||
        is.shots.size() < was.shots.size()) {
        return false;
    }
    // Elements of a shared list never change, so a list that reads the old one's storage and
    // is at least as long extends it: the new shots came after the old ones.
    if (!was.shots.empty() && !is.shots.sharesStorageWith(was.shots)) {
        return false;
    }
    // The old last series may only have grown; the one before it is closed and unchanged (and
    // so are all before it, which no operation but a new session replaces).
    const std::size_t last = was.series.size() - 1;
    const Series& oldLast = was.series[last];
    const Series& newLast = is.series[last];
    if (oldLast.index != newLast.index || oldLast.isMatch != newLast.isMatch ||
        newLast.shots.size() < oldLast.shots.size() ||
        (!oldLast.shots.empty() && !newLast.shots.sharesStorageWith(oldLast.shots))) {
        return false;
    }
    if (last > 0 && !(was.series[last - 1] == is.series[last - 1])) {
        return false;
    }
    if (was.shots.empty()) {
        // Empty series only (a match started before any shot): check them all, cheaply.
        for (std::size_t k = 0; k < last; ++k) {
            if (!(was.series[k] == is.series[k])) {
                return false;
            }
        }
    }
    return true;
}

std::optional<ShotListModel::Location> ShotListModel::locateCurrent(const Session& session) {
    if (!session.currentShot) {
        return std::nullopt;
    }
    const std::optional<std::size_t> k = shownSeriesIndex(session);
    if (!k) {
        return std::nullopt;
    }
    const ShotList& shots = session.series[*k].shots;
    const Shot& current = *session.currentShot;
    // The newest shot is the usual focus, so the end is tried before the walk from the front. It
    // also decides between equal shots: the last one wins if it matches, otherwise the first match
    // does.
    if (!shots.empty() && shots.back() == current) {
        return Location{*k, shots.size() - 1};
    }
    for (std::size_t a = 0; a < shots.size(); ++a) {
        if (shots[a] == current) {
            return Location{*k, a};
        }
    }
    // The shot in focus is in no series: nothing is highlighted.
    return std::nullopt;
}

void ShotListModel::reset(const std::optional<SessionState>& state) {
    // Everything the rows depend on changes between the begin and end calls, m_current included,
    // since a view may read the rows again as soon as the reset ends.
    beginResetModel();
    m_state = state;
    m_firstRows.clear();
    m_blockTops.clear();
    m_rowCount = 0;
    m_current.reset();
    if (m_state) {
        appendSeriesRows(0);
        m_current = locateCurrent(m_state->session);
    }
    endResetModel();
    Q_EMIT currentRowChanged();
    updateSummary();
}

// Extends the caches for the series from the given position on; the entries before it must already
// be there. With series of 10 and 5 shots, m_firstRows becomes 0 and 12 and m_rowCount ends at 19.
void ShotListModel::appendSeriesRows(std::size_t from) {
    const SeriesList& series = m_state->session.series;
    for (std::size_t k = from; k < series.size(); ++k) {
        // The previous block's height is worked out while m_rowCount still marks that block's end.
        // Adding this series' rows first would count them as shots of the previous one.
        m_blockTops.push_back(k == 0 ? 0.0 : m_blockTops[k - 1] + blockHeightOf(k - 1));
        m_firstRows.push_back(m_rowCount);
        m_rowCount += rowsOf(series[k]);
    }
}

void ShotListModel::update(const SessionState& next) {
    // From here m_state holds the new session while the row caches still describe the old rows.
    // The old state is kept whole because the comparisons below need its sizes, totals and focus.
    const SessionState old = std::exchange(*m_state, next);
    const SeriesList& was = old.session.series;
    const SeriesList& is = m_state->session.series;
    const std::size_t last = was.size() - 1;
    const std::size_t oldShots = was[last].shots.size();
    const std::size_t newShots = is[last].shots.size();

    // The rows that change in place, found before any row moves.
    std::vector<int> changed;
    const std::optional<Location> oldCurrent = m_current;
    const std::optional<Location> newCurrent = locateCurrent(m_state->session);
    // Set before rows go in: a view builds an inserted row at once and reads its focus then.
    m_current = newCurrent;
    // The row that loses the focus and its series header both show it, the header through
    // CurrentShotIndexRole. Their row numbers stay valid, because rows are only inserted below
    // them.
    if (oldCurrent != newCurrent && oldCurrent) {
        changed.push_back(shotRow(*oldCurrent));
        changed.push_back(headerRow(oldCurrent->series));
    }
    if (newShots != oldShots || was[last].totals != is[last].totals) {
        changed.push_back(headerRow(last));
    }

    // New shots of the old last series go in above its footer; the rows above do not move.
    if (newShots > oldShots) {
        // With one series growing from 3 to 5 shots, first is 0 + 1 + 3 = 4 and count is 2, so
        // rows 4 and 5 go in and the footer moves from row 4 to row 6.
        const int first = m_firstRows[last] + 1 + static_cast<int>(oldShots);
        const int count = static_cast<int>(newShots - oldShots);
        beginInsertRows({}, first, first + count - 1);
        // The count grows between the begin and end calls, as the model protocol requires. Only
        // the last block gets longer, so no entry of m_firstRows or m_blockTops has to move.
        m_rowCount += count;
        endInsertRows();
    }
    if (newShots != oldShots || was[last].totals != is[last].totals) {
        // Taken after the insertion, because footerRow depends on m_rowCount. Asked earlier, it
        // would name the footer's old row, which now holds the first new shot.
        changed.push_back(footerRow(last));
    }
    // New series blocks go at the end.
    if (is.size() > was.size()) {
        // The range has to be announced before the rows exist, so the new blocks are counted first
        // and appended afterwards.
        int added = 0;
        for (std::size_t k = was.size(); k < is.size(); ++k) {
            added += rowsOf(is[k]);
        }
        beginInsertRows({}, m_rowCount, m_rowCount + added - 1);
        appendSeriesRows(was.size());
        endInsertRows();
    }

    if (newCurrent && newCurrent != oldCurrent) {
        // An inserted shot row was read with the new focus already set, so it needs no change
        // signal. Its header is covered too: it is either new itself or listed above because the
        // shot count changed. Only a focus that lands on an older row is left to report.
        const bool inserted = newCurrent->series > last ||
                              (newCurrent->series == last && newCurrent->shot >= oldShots);
        if (!inserted) {
            changed.push_back(shotRow(*newCurrent));
            changed.push_back(headerRow(newCurrent->series));
        }
    }
    // A header can be listed more than once, for instance when the focus leaves a series that also
    // got a shot. Sorting puts equal rows side by side, which unique needs to drop the repeats.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const int row : changed) {
        // Sent after all insertions, so each number refers to the final layout. No roles are
        // named, which tells views to read all of them again.
        Q_EMIT dataChanged(index(row), index(row));
    }
    if (newCurrent != oldCurrent) {
        Q_EMIT currentRowChanged();
    }
    updateSummary();
}

void ShotListModel::updateSummary() {
    // The summary is built anew from defaults, so without a session no figures of the last one
    // remain. The comparison below keeps an unchanged result from raising the signal.
    Summary summary;
    summary.isMatch = isMatch();
    if (m_state) {
        const Session& session = m_state->session;
        summary.seriesCount = static_cast<int>(tavik::matchSeriesCount(session));
        summary.shotCount = static_cast<int>(tavik::matchShotCount(session));
        // The summary reads 0 until the match aggregate has totals.
        const ScoreTotals totals = matchTotals(session).value_or(ScoreTotals{});
        summary.decimalSum = oneDecimalText(totals.decimalSum);
        summary.integerSum = wholeText(totals.integerSum);
        summary.innerTenCount = static_cast<int>(totals.innerTenCount);
        summary.meanDirectionIcon = iconUrl(totals.meanDirection);
        if (session.matchSeries) {
            // The match time stays at its default until there is a match aggregate from which
            // matchElapsed can tell a time.
            if (const auto elapsed = matchElapsed(*session.matchSeries)) {
                summary.matchTime = result_texts::timeSpan(*elapsed);
            }
        }
    }
    if (summary == m_summary) {
        return;
    }
    m_summary = std::move(summary);
    Q_EMIT summaryChanged();
}

ShotListModel::RowPlace ShotListModel::placeOf(int row) const {
    // The block is the last one whose first row is not beyond the row asked for. With first rows 0
    // and 12, row 11 falls in block 0 at offset 11, past its 10 shots, so it is the footer; row 13
    // is shot 0 of block 1. The row must lie within the list, because a negative one has no block
    // before it.
    const auto after = std::upper_bound(m_firstRows.begin(), m_firstRows.end(), row);
    const auto k = static_cast<std::size_t>(after - m_firstRows.begin() - 1);
    const int offset = row - m_firstRows[k];
    if (offset == 0) {
        return {k, RowKind::header, 0};
    }
    if (offset <= shotRowsOf(k)) {
        return {k, RowKind::shot, static_cast<std::size_t>(offset - 1)};
    }
    return {k, RowKind::footer, 0};
}

// Goes the opposite way to placeOf. A series or shot position outside the present rows gives -1;
// for header and footer the shot position is ignored.
int ShotListModel::rowOf(const RowPlace& place) const {
    if (place.series >= m_firstRows.size()) {
        return -1;
    }
    const int shots = shotRowsOf(place.series);
    switch (place.kind) {
        case RowKind::header:
            return m_firstRows[place.series];
        case RowKind::shot:
            return place.shot < static_cast<std::size_t>(shots)
                       ? m_firstRows[place.series] + 1 + static_cast<int>(place.shot)
                       : -1;
        case RowKind::footer:
            return m_firstRows[place.series] + 1 + shots;
    }
    return -1;
}

double ShotListModel::blockHeightOf(std::size_t series) const {
    // The shot count comes from the row caches and only the match flag from the session, so the
    // height fits the rows a view knows even in the middle of an update.
    return blockHeight(static_cast<std::size_t>(shotRowsOf(series)),
                       m_state->session.series[series].isMatch);
}

double ShotListModel::contentHeight() const {
    if (m_blockTops.empty()) {
        return 0.0;
    }
    // Tops are stored, bottoms are not, so the last block's height is added to its top.
    return m_blockTops.back() + blockHeightOf(m_blockTops.size() - 1);
}

double ShotListModel::rowY(int row) const {
    // An unknown row gives 0, the same value as the first header, so the result alone does not
    // tell the two apart.
    if (row < 0 || row >= m_rowCount) {
        return 0.0;
    }
    const RowPlace place = placeOf(row);
    const double top = m_blockTops[place.series];
    switch (place.kind) {
        case RowKind::header:
            return top;
        case RowKind::shot:
            return top + shot_list_layout::kBlockHead +
                   static_cast<double>(place.shot) * shot_list_layout::kShotRow;
        case RowKind::footer:
            // The footer starts where one more shot would, directly under the header when the
            // series is empty.
            return top + shot_list_layout::kBlockHead +
                   shotRowsOf(place.series) * shot_list_layout::kShotRow;
    }
    return top;
}

int ShotListModel::rowAt(double y) const {
    if (m_rowCount == 0) {
        return -1;
    }
    // A y exactly on a block's top belongs to that block. A y above the first block gives row 0,
    // and one below the last block ends at its footer, so a list with rows always yields a valid
    // row.
    const auto after = std::upper_bound(m_blockTops.begin(), m_blockTops.end(), y);
    if (after == m_blockTops.begin()) {
        return 0;
    }
    const auto k = static_cast<std::size_t>(after - m_blockTops.begin() - 1);
    const double within = y - m_blockTops[k] - shot_list_layout::kBlockHead;
    if (within < 0.0) {
        return headerRow(k);
    }
    // The quotient is cut down, not rounded: two and a half row heights below the header is the
    // shot at position 2. The negative case has been returned already, as it must be before a cast
    // to an unsigned type.
    const auto shot = static_cast<std::size_t>(within / shot_list_layout::kShotRow);
    if (shot < static_cast<std::size_t>(shotRowsOf(k))) {
        return shotRow({k, shot});
    }
    return footerRow(k);
}

int ShotListModel::shotRowsOf(std::size_t series) const {
    // Counts from the caches, not from the session, because update replaces m_state before it
    // inserts rows. A block ends where the next begins, or at m_rowCount for the last: with first
    // rows 0 and 12 and 19 rows, the counts are 12 - 0 - 2 = 10 and 19 - 12 - 2 = 5.
    const int end = series + 1 < m_firstRows.size() ? m_firstRows[series + 1] : m_rowCount;
    return end - m_firstRows[series] - 2;
}

int ShotListModel::headerRow(std::size_t series) const {
    return m_firstRows[series];
}

int ShotListModel::footerRow(std::size_t series) const {
    return m_firstRows[series] + 1 + shotRowsOf(series);
}

int ShotListModel::shotRow(const Location& location) const {
    return m_firstRows[location.series] + 1 + static_cast<int>(location.shot);
}

int ShotListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has rows only under the invalid root index; a valid parent is one of the rows
    // and has no children.
    return parent.isValid() ? 0 : m_rowCount;
}

QVariant ShotListModel::data(const QModelIndex& index, int role) const {
    // Guards placeOf and the use of m_state below: without a session there are no rows, so no
    // index passes this check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const RowPlace place = placeOf(index.row());
    const Series& series = m_state->session.series[place.series];
    // These roles mean the same for every row of a block and are answered first; the rest depends
    // on the kind of row, and a role that does not apply to it gives an empty variant.
    switch (role) {
        case KindRole:
            return kindName(place.kind);
        case SeriesIndexRole:
            return static_cast<int>(place.series);
        case SeriesLabelRole:
            return shooting_texts::seriesLabel(series);
        case IsMatchRole:
            return series.isMatch;
        case ShotCountRole:
            return static_cast<int>(series.shots.size());
        default:
            break;
    }
    switch (place.kind) {
        case RowKind::header:
            return headerRowData(series, place.series, role);
        case RowKind::shot:
            return shotRowData(series, place.series, place.shot, role);
        case RowKind::footer:
            return footerRowData(series, role);
    }
    return {};
}

QVariant ShotListModel::headerRowData(const Series& series, std::size_t k, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            return shooting_texts::seriesLabel(series);
        case RowHeightRole:
            return shot_list_layout::kBlockHead;
        case CurrentShotIndexRole:
            // The position counts within the series, not in rows; -1 says that the focus is
            // elsewhere or nowhere.
            return m_current && m_current->series == k ? static_cast<int>(m_current->shot) : -1;
        default:
            return {};
    }
}

QVariant ShotListModel::shotRowData(const Series& series, std::size_t k, std::size_t a,
                                    int role) const {
    const Shot& shot = series.shots[a];
    switch (role) {
        case Qt::DisplayRole:
        case ScoreTextRole:
            return shotScoreText(shot.score);
        case RowHeightRole:
            return shot_list_layout::kShotRow;
        case ShotIndexRole:
            return static_cast<int>(a);
        case ShotNumberRole:
            return static_cast<qlonglong>(shot.number);
        case DirectionIconRole:
            return iconUrl(shot.direction);
        case InnerTenRole:
            return shot.innerTen;
        case IsCurrentRole:
            // An empty m_current equals no location, so no row is marked when nothing is in focus.
            return m_current == Location{k, a};
        default:
            return {};
    }
}

QVariant ShotListModel::footerRowData(const Series& series, int role) const {
    const std::optional<ScoreTotals>& totals = series.totals;
    switch (role) {
        case RowHeightRole:
            return blockTail(series.isMatch);
        case HasTotalsRole:
            // A sighting series reports no totals here even when it has them, although the sum
            // roles below still return their texts.
            return series.isMatch && totals.has_value();
        case DecimalSumTextRole:
            return totals ? oneDecimalText(totals->decimalSum) : QString();
        case IntegerSumTextRole:
            return totals ? wholeText(totals->integerSum) : QString();
        case InnerTenCountRole:
            return totals ? static_cast<int>(totals->innerTenCount) : 0;
        case MeanDirectionIconRole:
            return totals ? iconUrl(totals->meanDirection) : QString();
        default:
            return {};
    }
}

QHash<int, QByteArray> ShotListModel::roleNames() const {
    return roles();
}

QHash<int, QByteArray> ShotListModel::roles() {
    return {
        {KindRole, "kind"},
        {SeriesIndexRole, "seriesIndex"},
        {SeriesLabelRole, "seriesLabel"},
        {IsMatchRole, "isMatch"},
        {RowHeightRole, "rowHeight"},
        {ShotCountRole, "shotCount"},
        {CurrentShotIndexRole, "currentShotIndex"},
        {ShotIndexRole, "shotIndex"},
        {ShotNumberRole, "shotNumber"},
        {ScoreTextRole, "scoreText"},
        {DirectionIconRole, "directionIcon"},
        {InnerTenRole, "innerTen"},
        {IsCurrentRole, "isCurrent"},
        {HasTotalsRole, "hasTotals"},
        {DecimalSumTextRole, "decimalSumText"},
        {IntegerSumTextRole, "integerSumText"},
        {InnerTenCountRole, "innerTenCount"},
        {MeanDirectionIconRole, "meanDirectionIcon"},
    };
}

int ShotListModel::currentRow() const {
    return m_current ? shotRow(*m_current) : -1;
}

QString ShotListModel::title() const {
    return shooting_texts::shotListTitle();
}

QString ShotListModel::seriesTotalCaption() const {
    return m_texts.seriesSumPaneCaption(SeriesSumCornerPaneMode::serieDecimal);
}

QString ShotListModel::matchTotalCaption() const {
    return m_texts.matchSumPaneCaption();
}

QString ShotListModel::matchTimeLabel() const {
    return result_texts::matchTime();
}

QString ShotListModel::seriesCountLabel() const {
    return shooting_texts::seriesCountLabel();
}

QString ShotListModel::shotCountLabel() const {
    return shooting_texts::shotCountLabel();
}

const Series* ShotListModel::seriesAt(int seriesIndex) const {
    if (!m_state || seriesIndex < 0 ||
        static_cast<std::size_t>(seriesIndex) >= m_state->session.series.size()) {
        return nullptr;
    }
    // The pointer leads into m_state, so it is good only until the next session state arrives and
    // must not be kept.
    return &m_state->session.series[static_cast<std::size_t>(seriesIndex)];
}

const Series* ShotListModel::matchSeries() const {
    return m_state && m_state->session.matchSeries ? &*m_state->session.matchSeries : nullptr;
}

ScrollTargetValue ShotListModel::scrollTarget(double viewportHeight, double bottomInset,
                                              double summaryHeight, double currentOffset,
                                              double maxOffset) const {
    if (!m_state || !m_current) {
        // The default value stands for no scrolling target; the results below begin with true to
        // mark a usable one.
        return {};
    }
    const ShotListScroll scroll =
        scrollToShot(m_state->session.series, m_current->series, m_current->shot,
                     {viewportHeight, bottomInset, summaryHeight, currentOffset, maxOffset});
    return {true, scroll.offset, static_cast<int>(scroll.alignment),
            alignmentName(scroll.alignment),
            scrollGlides(currentOffset, scroll.offset, viewportHeight)};
}

PinnedHeadersValue ShotListModel::pinned() const {
    // There is no pinned header in two cases, without a session and when the rule finds none at
    // this offset. Both give the default value.
    const auto pinned =
        m_state ? tavik::pinnedHeaders(m_state->session.series, m_pinnedOffset) : std::nullopt;
    if (!pinned) {
        return {};
    }
    return {true,
            shooting_texts::seriesLabel(m_state->session.series[pinned->series]),
            pinned->titlePinned,
            pinned->titleY,
            pinned->columnHeaderPinned,
            pinned->columnHeaderY};
}

std::optional<Shot> ShotListModel::currentShot() const {
    return m_state ? m_state->session.currentShot : std::nullopt;
}

namespace {

// The time lines of the group sheet; a figure the shots cannot tell (one shot, arrivals not
// recorded) leaves its line out.
void appendTimingLines(GroupFiguresValue& value, const Series& series, bool isMatch) {
    namespace texts = result_texts;
    // The shots are copied into a vector because shotTiming takes a span, which needs them in one
    // contiguous run.
    const std::vector<Shot> shots(series.shots.begin(), series.shots.end());
    const ShotTiming timing = shotTiming(std::span<const Shot>(shots));
    // The match counts from its start, as the match summary shows it.
    const std::optional<std::int64_t> duration = isMatch ? matchElapsed(series) : timing.duration;
    if (duration) {
        value.labels << (isMatch ? texts::matchTime() : texts::duration());
        value.values << texts::timeSpan(*duration);
    }
    // Average and longest gap share one line, so both have to be known.
    if (timing.averageGap && timing.longestGap) {
        value.labels << texts::betweenShots();
        value.values << texts::averageAndLongest(texts::timeSpan(*timing.averageGap),
                                                 texts::timeSpan(*timing.longestGap));
    }
}

}  // namespace

GroupFiguresValue ShotListModel::groupFigures(int seriesIndex) const {
    // A negative index stands for the match as a whole, any other for a position in the series
    // list. A match without an aggregate and a position out of range both end in the default
    // value.
    const Series* series = seriesIndex < 0 ? matchSeries() : seriesAt(seriesIndex);
    if (!series) {
        return {};
    }
    namespace texts = result_texts;
    const std::vector<Shot> shots(series->shots.begin(), series->shots.end());
    const auto figures = tavik::groupFigures(std::span<const Shot>(shots));
    GroupFiguresValue value;
    // Label and text are added as a pair, so that position i in labels always belongs to position
    // i in values.
    const auto line = [&value](const QString& label, const QString& text) {
        value.labels << label;
        value.values << text;
    };
    // The hit count is shown even when there are no figures, as 0; the lines that need a position
    // are left out then.
    line(texts::hits(), wholeText(figures ? figures->hitCount : 0));
    if (figures) {
        line(texts::meanPointOfImpact(),
             texts::millimetres(
                 QStringLiteral("x %1, y %2")
                     .arg(oneDecimalText(figures->meanX), oneDecimalText(figures->meanY))) +
                 QStringLiteral(", ") + texts::directionName(figures->meanDirection));
        line(texts::meanRadius(), texts::millimetres(oneDecimalText(figures->meanRadius)));
        line(texts::extremeSpread(), texts::millimetres(oneDecimalText(figures->extremeSpread)));
    }
    appendTimingLines(value, *series, seriesIndex < 0);
    if (figures) {
        // Click values are looked up by target, so series on the same target ask for the same one.
        // Without a lookup function or a target there is none, and sightCorrection gets an empty
        // value.
        const std::optional<ClickValue> click =
            m_clickValues && series->target ? m_clickValues(*series->target) : std::nullopt;
        if (const auto correction = sightCorrection(figures, click)) {
            line(texts::sightCorrection(), sightCorrectionText(*correction));
        }
        // Editing needs a function that stores the value and a target to store it under, the same
        // two conditions keepClickValue tests.
        value.clickValueEditable = m_keepClickValue && series->target;
        value.clickValueKept = click.has_value();
        if (click) {
            value.horizontalClickText = clickMillimetresText(click->horizontalMm);
            value.verticalClickText = clickMillimetresText(click->verticalMm);
        }
    }
    // All negative indexes become -1, so the receiver has one value to pass back for the match.
    value.seriesIndex = seriesIndex < 0 ? -1 : seriesIndex;
    const QString name = seriesIndex < 0 ? texts::match() : shooting_texts::seriesLabel(*series);
    value.title = texts::group() + QStringLiteral(" · ") + name;
    return value;
}

QString ShotListModel::keepClickValue(int seriesIndex, const QString& horizontal,
                                      const QString& vertical) {
    // The index is read as in groupFigures, so the seriesIndex from that result can be handed
    // straight back. A returned text names a problem with the input; an empty one does not say
    // that the value was stored, as the write may still be running.
    const Series* series = seriesIndex < 0 ? matchSeries() : seriesAt(seriesIndex);
    if (!series || !series->target || !m_keepClickValue) {
        return {};
    }
    // Two blank fields mean that the value is to be removed, so this is settled before parsing
    // could report them as a problem.
    if (horizontal.trimmed().isEmpty() && vertical.trimmed().isEmpty()) {
        runKeepClickValue(series->target, std::nullopt);
        return {};
    }
    const std::optional<double> across = parseClickMillimetres(horizontal);
    const std::optional<double> upDown = parseClickMillimetres(vertical);
    // Both directions have to parse before anything is written, so one bad field leaves the stored
    // pair alone.
    if (!across || !upDown) {
        return clickValueProblem();
    }
    runKeepClickValue(series->target, ClickValue{*across, *upDown});
    return {};
}

// Target and value are taken by copy because the coroutine can outlast the call that started it;
// references to the caller's objects could dangle after the first wait.
QCoro::Task<void> ShotListModel::runKeepClickValue(TargetRef target,
                                                   std::optional<ClickValue> value) {
    // The task keeps itself alive; a failed write leaves the value as it was.
    QPointer<ShotListModel> self(this);
    // Stays false if the write throws, so the signal below is sent only after a write that
    // reported success.
    bool kept = false;
    try {
        kept = co_await m_keepClickValue(std::move(target), value);
    } catch (const std::exception& failure) {
        qCWarning(lcSettings).noquote() << "The click value was not kept:" << failure.what();
    }
    // The model may be destroyed during the wait, which makes self null. Emitting without this
    // test would use a dead object.
    if (self && kept) {
        Q_EMIT clickValuesChanged();
    }
}

SummaryRestsValue ShotListModel::summaryRests(bool isMatch, double bottomInset, double bodyHeight) {
    const auto height = [&](SummaryRest rest) {
        return summaryRestHeight(rest, bottomInset, bodyHeight);
    };
    // The tavik:: prefix is needed, since the plain name would find this member function. The
    // first height is that of the lowest-listed rest for the mode, the front of the rule's list;
    // the other three are given in either mode.
    return {height(tavik::summaryRests(isMatch).front()), height(SummaryRest::s1),
            height(SummaryRest::s2), height(SummaryRest::s3)};
}

double ShotListModel::nearestSummaryRest(bool isMatch, double bottomInset, double bodyHeight,
                                         double height) {
    return tavik::nearestSummaryRest(isMatch, bottomInset, bodyHeight, height);
}

void ShotListModel::selectShotAt(int row) {
    // The row comes from the view and may be out of date, so it is checked before placeOf, which
    // relies on a valid one. Headers and footers are ignored.
    if (!m_state || row < 0 || row >= m_rowCount) {
        return;
    }
    const RowPlace place = placeOf(row);
    if (place.kind != RowKind::shot) {
        return;
    }
    // The shot itself is sent, not its row. m_current is left alone here and moves only when a new
    // session state arrives with the changed focus.
    m_commands.send(SelectShot{m_state->session.series[place.series].shots[place.shot]});
}

}  // namespace tavik
