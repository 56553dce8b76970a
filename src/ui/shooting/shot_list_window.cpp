/*
 * Shows a stretch of a larger list model as a small model of its own. Two parallel vectors hold
 * the rows: their places and the y each was last told with. A moved band edge, or rows added to or
 * removed from the list, leads to follow(), which edits the vectors run by run; a new, reset or
 * destroyed list leads to placeRows() inside a model reset. Contents are not stored: data() finds
 * the list row from the place and asks the list at each read.
 */
#include "ui/shooting/shot_list_window.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tavik {

ShotListWindow::ShotListWindow(QObject* parent) : QAbstractListModel(parent) {}

void ShotListWindow::setList(ShotListModel* list) {
    if (list == m_list) {
        return;
    }
    beginResetModel();
    if (m_list) {
        disconnect(m_list, nullptr, this, nullptr);
    }
    m_list = list;
    if (m_list) {
        connect(m_list, &QAbstractItemModel::modelAboutToBeReset, this,
                &ShotListWindow::listAboutToBeReset);
        connect(m_list, &QAbstractItemModel::modelReset, this, &ShotListWindow::listReset);
        connect(m_list, &QAbstractItemModel::rowsInserted, this, &ShotListWindow::follow);
        connect(m_list, &QAbstractItemModel::rowsRemoved, this, &ShotListWindow::follow);
        connect(m_list, &QAbstractItemModel::dataChanged, this, &ShotListWindow::listDataChanged);
        connect(m_list, &QObject::destroyed, this, &ShotListWindow::listDestroyed);
    }
    // The old list's modelReset can no longer arrive here, so a flag left set would keep follow()
    // idle for good.
    m_resetting = false;
    placeRows();
    endResetModel();
    updateContentHeight();
    Q_EMIT listChanged();
}

void ShotListWindow::listDestroyed() {
    // The pointer is already empty: setList(nullptr) would take it for no change.
    beginResetModel();
    m_resetting = false;
    placeRows();
    endResetModel();
    updateContentHeight();
    Q_EMIT listChanged();
}

// Swaps the rows without telling views row by row, so it may run only inside a model reset.
// Without a list placesInBand() is empty, so the loop never reaches the null pointer.
void ShotListWindow::placeRows() {
    m_places = placesInBand();
    m_ys.clear();
    m_ys.reserve(m_places.size());
    for (const RowPlace& place : m_places) {
        m_ys.push_back(m_list->rowY(m_list->rowOf(place)));
    }
}

void ShotListWindow::setTop(qreal top) {
    if (top == m_top) {
        return;
    }
    m_top = top;
    // Each edge is followed on its own. Going from 0–500 to 1000–1500 top first passes through
    // 1000–500, which holds no rows, so all are removed before new ones go in; bottom first passes
    // through 0–1500.
    follow();
    Q_EMIT bandChanged();
}

void ShotListWindow::setBottom(qreal bottom) {
    if (bottom == m_bottom) {
        return;
    }
    m_bottom = bottom;
    follow();
    Q_EMIT bandChanged();
}

std::vector<ShotListWindow::RowPlace> ShotListWindow::placesInBand() const {
    std::vector<RowPlace> places;
    if (!m_list || m_list->rowCount() == 0 || m_bottom <= m_top || m_bottom <= 0 ||
        m_top >= m_list->contentHeight()) {
        return places;
    }
    // The band is half open: a row starting exactly at its bottom stays out. With the bottom at
    // 240, nextafter gives the largest double below 240, so rowAt() finds the row before one that
    // starts there.
    const int first = m_list->rowAt(m_top);
    // The last row that starts above the band's bottom.
    const int last = m_list->rowAt(std::nextafter(m_bottom, m_top));
    places.reserve(static_cast<std::size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) {
        places.push_back(m_list->placeOf(row));
    }
    return places;
}

void ShotListWindow::follow() {
    if (m_resetting) {
        // The list's reset is still open here, and listReset() will take the rows afresh.
        return;
    }
    const std::vector<RowPlace> next = placesInBand();
    // Both are in list order: walk them together, removing the runs that are no longer in the
    // band and inserting the runs that are new to it.
    std::size_t at = 0;
    std::size_t n = 0;
    while (at < m_places.size() || n < next.size()) {
        // Example: the places are A B C D and next is C D E. A and B go as one removal of 0 to 1,
        // C and D match and bring both counters to 2, then E is inserted at 2.
        if (n == next.size() || (at < m_places.size() && m_places[at] < next[n])) {
            std::size_t end = at;
            while (end < m_places.size() && (n == next.size() || m_places[end] < next[n])) {
                ++end;
            }
            beginRemoveRows({}, static_cast<int>(at), static_cast<int>(end) - 1);
            m_places.erase(m_places.begin() + static_cast<std::ptrdiff_t>(at),
                           m_places.begin() + static_cast<std::ptrdiff_t>(end));
            m_ys.erase(m_ys.begin() + static_cast<std::ptrdiff_t>(at),
                       m_ys.begin() + static_cast<std::ptrdiff_t>(end));
            endRemoveRows();
        } else if (at == m_places.size() || next[n] < m_places[at]) {
            std::size_t end = n;
            while (end < next.size() && (at == m_places.size() || next[end] < m_places[at])) {
                ++end;
            }
            const auto count = static_cast<std::ptrdiff_t>(end - n);
            beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + end - n) - 1);
            m_places.insert(m_places.begin() + static_cast<std::ptrdiff_t>(at),
                            next.begin() + static_cast<std::ptrdiff_t>(n),
                            next.begin() + static_cast<std::ptrdiff_t>(n) + count);
            std::vector<double> ys;
            for (std::size_t k = n; k < end; ++k) {
                ys.push_back(m_list->rowY(m_list->rowOf(next[k])));
            }
            m_ys.insert(m_ys.begin() + static_cast<std::ptrdiff_t>(at), ys.begin(), ys.end());
            endInsertRows();
            at += end - n;
            n = end;
        } else {
            ++at;
            ++n;
        }
    }
    // Rows that stayed but moved: shots went in above them.
    for (std::size_t k = 0; k < m_places.size(); ++k) {
        // Rows inserted just now compare equal here. The others are measured against the y last
        // told: a top that went from 480 to 504 is told once, and the next call finds no
        // difference.
        const double y = m_list->rowY(m_list->rowOf(m_places[k]));
        if (y != m_ys[k]) {
            m_ys[k] = y;
            const QModelIndex moved = index(static_cast<int>(k));
            Q_EMIT dataChanged(moved, moved, {RowYRole});
        }
    }
    updateContentHeight();
}

void ShotListWindow::listAboutToBeReset() {
    m_resetting = true;
    beginResetModel();
}

void ShotListWindow::listReset() {
    m_resetting = false;
    placeRows();
    endResetModel();
    updateContentHeight();
}

void ShotListWindow::listDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles) {
    if (m_places.empty() || !topLeft.isValid() || !bottomRight.isValid()) {
        return;
    }
    // Turns the changed list rows into places and clips them to those held here. If list rows 5 to
    // 9 changed and 8 to 20 are held, first is at 0 and last at 2, so rows 0 to 1 are told.
    const RowPlace from = m_list->placeOf(topLeft.row());
    const RowPlace to = m_list->placeOf(bottomRight.row());
    const auto first = std::lower_bound(m_places.begin(), m_places.end(), from);
    const auto last = std::upper_bound(first, m_places.end(), to);
    if (first == last) {
        return;
    }
    Q_EMIT dataChanged(index(static_cast<int>(first - m_places.begin())),
                       index(static_cast<int>(last - m_places.begin()) - 1), roles);
}

void ShotListWindow::updateContentHeight() {
    const double height = m_list ? m_list->contentHeight() : 0.0;
    if (height == m_contentHeight) {
        return;
    }
    m_contentHeight = height;
    Q_EMIT contentHeightChanged();
}

int ShotListWindow::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_places.size());
}

QVariant ShotListWindow::data(const QModelIndex& index, int role) const {
    if (!m_list ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    // Looked up at each read, since the list row of a place shifts when shots go in above it.
    const int row = m_list->rowOf(m_places[static_cast<std::size_t>(index.row())]);
    if (row < 0) {
        return {};
    }
    switch (role) {
        case RowYRole:
            return m_list->rowY(row);
        case ListRowRole:
            return row;
        default:
            return m_list->data(m_list->index(row), role);
    }
}

QHash<int, QByteArray> ShotListWindow::roleNames() const {
    // The added role numbers must stay apart from the list's own, as insert() replaces the name of
    // a number already present.
    QHash<int, QByteArray> names = ShotListModel::roles();
    names.insert(RowYRole, "rowY");
    names.insert(ListRowRole, "listRow");
    return names;
}

}  // namespace tavik
