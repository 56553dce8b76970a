#pragma once

#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>
#include <QAbstractListModel>
#include <QString>
#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "results/sight_correction.h"
#include "session/session_types.h"
#include "ui/shooting/shooting_commands.h"
#include "ui/shooting/shot_list_values.h"

namespace tavik {

class AppTexts;

// The shot list panel's series blocks as one flat list of rows; a view builds items for the
// rows near its view only (ShotListWindow).
//
// Each series is a "header" row (title, small target and column header: 240 px), one "shot"
// row per shot (24 px) and a "footer" row (the totals block of a match series, 77 px, or the
// gap after the sighting series, 24 px). Flat rows, not one row per block, so that a new shot
// is one inserted row that the list animates and keeps its scroll position around, the
// current shot is one row whose highlight changes, and the heights of the rows add up to the
// block heights that following the focus computes with.
//
// A new state that continues the current session (same face, the old shots a prefix of the new
// ones, the series only grown at the end) changes the rows incrementally: the new shot rows are
// inserted, new series blocks appended, and dataChanged goes only to rows whose content
// changed: the rows that gain or lose the focus highlight, the footer whose totals changed and
// the headers whose small target changed (its shots or its marked shot). Any other state (a
// restart, a new face) is a new session and resets the model.
class ShotListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shot list comes from the application object")
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)
    Q_PROPERTY(bool isMatch READ isMatch NOTIFY summaryChanged)
    Q_PROPERTY(int matchSeriesCount READ matchSeriesCount NOTIFY summaryChanged)
    Q_PROPERTY(int matchShotCount READ matchShotCount NOTIFY summaryChanged)
    Q_PROPERTY(QString matchDecimalSumText READ matchDecimalSumText NOTIFY summaryChanged)
    Q_PROPERTY(QString matchIntegerSumText READ matchIntegerSumText NOTIFY summaryChanged)
    Q_PROPERTY(int matchInnerTenCount READ matchInnerTenCount NOTIFY summaryChanged)
    Q_PROPERTY(QString matchMeanDirectionIcon READ matchMeanDirectionIcon NOTIFY summaryChanged)
    Q_PROPERTY(QString matchTimeText READ matchTimeText NOTIFY summaryChanged)
    Q_PROPERTY(QString matchTimeLabel READ matchTimeLabel NOTIFY textsChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString seriesTotalCaption READ seriesTotalCaption NOTIFY textsChanged)
    Q_PROPERTY(QString matchTotalCaption READ matchTotalCaption NOTIFY textsChanged)
    Q_PROPERTY(QString seriesCountLabel READ seriesCountLabel NOTIFY textsChanged)
    Q_PROPERTY(QString shotCountLabel READ shotCountLabel NOTIFY textsChanged)
    // The list's scroll offset, set by the list; what stays pinned at its top follows it, the
    // rows and the language.
    Q_PROPERTY(qreal pinnedOffset READ pinnedOffset WRITE setPinnedOffset NOTIFY pinnedChanged)
    Q_PROPERTY(tavik::PinnedHeadersValue pinned READ pinned NOTIFY pinnedChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        SeriesIndexRole,
        SeriesLabelRole,
        IsMatchRole,
        RowHeightRole,
        // Header and footer: the series' number of shots.
        ShotCountRole,
        // Header: position within the series of the shot in focus, -1 when it is elsewhere.
        CurrentShotIndexRole,
        // Shot rows.
        ShotIndexRole,
        ShotNumberRole,
        ScoreTextRole,
        DirectionIconRole,
        InnerTenRole,
        IsCurrentRole,
        // Footer rows.
        HasTotalsRole,
        DecimalSumTextRole,
        IntegerSumTextRole,
        InnerTenCountRole,
        MeanDirectionIconRole,
    };
    Q_ENUM(Role)

    enum class RowKind { header, shot, footer };

    // Where a row belongs: its series, its kind and, for a shot row, the shot's position in the
    // series. A row keeps its place while the session grows (new shots and series only come
    // after it or go in above a footer), so a view of some of the rows can follow them by place.
    struct RowPlace {
        std::size_t series = 0;
        RowKind kind = RowKind::header;
        std::size_t shot = 0;
        friend auto operator<=>(const RowPlace&, const RowPlace&) = default;
    };

    ShotListModel(const AppTexts& texts, ShootingCommands commands, QObject* parent = nullptr);

    // Where the group figures find the click value of the shooter's sight for a face; without
    // one the sight correction is in millimetres.
    using ClickValues = std::function<std::optional<ClickValue>(const TargetDefinition&)>;
    void setClickValues(ClickValues clickValues) { m_clickValues = std::move(clickValues); }
    // How the group sheet keeps a click value for a face (none: forgets it); false when it was
    // refused. Without it the sheet offers no click value.
    using KeepClickValue = std::function<QCoro::Task<bool>(TargetRef, std::optional<ClickValue>)>;
    void setKeepClickValue(KeepClickValue keep) { m_keepClickValue = std::move(keep); }

    // No state: no rows.
    void setSessionState(const std::optional<SessionState>& state);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The role names, which do not depend on the rows.
    [[nodiscard]] static QHash<int, QByteArray> roles();

    // The rows' geometry in pixels from the top of the list, from the row layout the views know
    // of: the heights of the rows of a block add up to the block height that following the
    // focus computes with.
    [[nodiscard]] double contentHeight() const;
    [[nodiscard]] double rowY(int row) const;
    // The row that covers the height y of the list, the first or the last row for a height
    // above or below the rows; -1 without rows.
    [[nodiscard]] int rowAt(double y) const;
    [[nodiscard]] RowPlace placeOf(int row) const;
    // The row at a place, -1 when the list has no such row.
    [[nodiscard]] int rowOf(const RowPlace& place) const;

    // The row of the shot in focus, -1 without one.
    [[nodiscard]] int currentRow() const;
    [[nodiscard]] bool isMatch() const { return m_state && m_state->isMatch; }
    // The match summary's values; 0 before the match has totals.
    [[nodiscard]] int matchSeriesCount() const { return m_summary.seriesCount; }
    [[nodiscard]] int matchShotCount() const { return m_summary.shotCount; }
    [[nodiscard]] QString matchDecimalSumText() const { return m_summary.decimalSum; }
    [[nodiscard]] QString matchIntegerSumText() const { return m_summary.integerSum; }
    [[nodiscard]] int matchInnerTenCount() const { return m_summary.innerTenCount; }
    [[nodiscard]] QString matchMeanDirectionIcon() const { return m_summary.meanDirectionIcon; }
    // The time the match has taken since its start, up to its last shot ("12:34"); empty before
    // its first shot and when the arrivals are not known.
    [[nodiscard]] QString matchTimeText() const { return m_summary.matchTime; }
    [[nodiscard]] QString matchTimeLabel() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString seriesTotalCaption() const;
    [[nodiscard]] QString matchTotalCaption() const;
    [[nodiscard]] QString seriesCountLabel() const;
    [[nodiscard]] QString shotCountLabel() const;

    // For the small targets: the series at a position of the session, the match aggregate.
    [[nodiscard]] const Series* seriesAt(int seriesIndex) const;
    [[nodiscard]] const Series* matchSeries() const;

    // The group figures of a series (-1: the match): hits, mean point of impact, mean radius,
    // extreme spread and how to move the sight to bring the group to the centre. Worked out when
    // asked for, so that a long session costs nothing per shot for them.
    Q_INVOKABLE tavik::GroupFiguresValue groupFigures(int seriesIndex) const;
    // Keeps the click value typed for the face of the series (-1: the match), both texts in
    // millimetres per click; two empty texts forget it. Returns what is wrong with the texts,
    // empty when they are kept: clickValuesChanged follows once they are.
    Q_INVOKABLE QString keepClickValue(int seriesIndex, const QString& horizontal,
                                       const QString& vertical);

    // Where the list scrolls to show the shot in focus.
    Q_INVOKABLE tavik::ScrollTargetValue scrollTarget(double viewportHeight, double bottomInset,
                                                      double summaryHeight, double currentOffset,
                                                      double maxOffset) const;
    // The heights the match summary rests at while isMatch is as given (the summary passes the
    // list's own isMatch, so that its binding follows the match start).
    Q_INVOKABLE static tavik::SummaryRestsValue summaryRests(bool isMatch, double bottomInset,
                                                             double bodyHeight);
    // The rest a released drag settles on: the offered rest nearest to height.
    Q_INVOKABLE static double nearestSummaryRest(bool isMatch, double bottomInset,
                                                 double bodyHeight, double height);
    [[nodiscard]] qreal pinnedOffset() const { return m_pinnedOffset; }
    void setPinnedOffset(qreal offset);
    [[nodiscard]] PinnedHeadersValue pinned() const;
    // The session's shot in focus, for the small targets.
    [[nodiscard]] std::optional<Shot> currentShot() const;
    // A tap on a shot row puts its shot in focus; other rows do nothing.
    Q_INVOKABLE void selectShotAt(int row);

Q_SIGNALS:
    void currentRowChanged();
    void summaryChanged();
    void textsChanged();
    void pinnedChanged();
    void clickValuesChanged();

private:
    struct Location {
        std::size_t series = 0;
        std::size_t shot = 0;
        friend bool operator==(const Location&, const Location&) = default;
    };
    struct Summary {
        bool isMatch = false;
        int seriesCount = 0;
        int shotCount = 0;
        QString decimalSum;
        QString integerSum;
        int innerTenCount = 0;
        QString meanDirectionIcon;
        QString matchTime;
        friend bool operator==(const Summary&, const Summary&) = default;
    };

    QCoro::Task<void> runKeepClickValue(TargetRef target, std::optional<ClickValue> value);
    [[nodiscard]] static bool continues(const SessionState& old, const SessionState& next);
    [[nodiscard]] static std::optional<Location> locateCurrent(const Session& session);
    void reset(const std::optional<SessionState>& state);
    void update(const SessionState& next);
    void appendSeriesRows(std::size_t from);
    void updateSummary();
    // Height of a series block as the views know it.
    [[nodiscard]] double blockHeightOf(std::size_t series) const;
    // Shot rows of a series block as the views know them: while rows are being inserted the
    // session already holds the new shots, the row layout not yet.
    [[nodiscard]] int shotRowsOf(std::size_t series) const;
    [[nodiscard]] int headerRow(std::size_t series) const;
    [[nodiscard]] int footerRow(std::size_t series) const;
    [[nodiscard]] int shotRow(const Location& location) const;
    [[nodiscard]] QVariant headerRowData(const Series& series, std::size_t k, int role) const;
    [[nodiscard]] QVariant shotRowData(const Series& series, std::size_t k, std::size_t a,
                                       int role) const;
    [[nodiscard]] QVariant footerRowData(const Series& series, int role) const;

    const AppTexts& m_texts;
    ShootingCommands m_commands;
    ClickValues m_clickValues;
    KeepClickValue m_keepClickValue;
    std::optional<SessionState> m_state;
    // First row (the header) of each series block and the number of rows: the row layout the
    // views know of.
    std::vector<int> m_firstRows;
    // The top of each series block in pixels: a block's height changes only while it is the
    // last one.
    std::vector<double> m_blockTops;
    int m_rowCount = 0;
    std::optional<Location> m_current;
    Summary m_summary;
    qreal m_pinnedOffset = 0;
};

}  // namespace tavik
