#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tavik {

// What the shot list hands to its QML: one typed value per question, so that the shape is
// told here once and a misspelt member fails to build.

// What stays pinned at the top of the list at its current scroll offset.
struct PinnedHeadersValue {
    Q_GADGET
    QML_VALUE_TYPE(pinnedHeaders)
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool titlePinned MEMBER titlePinned)
    Q_PROPERTY(qreal titleY MEMBER titleY)
    Q_PROPERTY(bool columnHeaderPinned MEMBER columnHeaderPinned)
    Q_PROPERTY(qreal columnHeaderY MEMBER columnHeaderY)

public:
    bool valid = false;
    QString label;
    bool titlePinned = false;
    qreal titleY = 0;
    bool columnHeaderPinned = false;
    qreal columnHeaderY = 0;
    friend bool operator==(const PinnedHeadersValue&, const PinnedHeadersValue&) = default;
};

// Where the list scrolls to show the shot in focus; not valid without one. alignment is
// ShotListScrollAlignment as a number (none, forceMinScrollOffset, forceMaxScrollOffset);
// glides: whether the list moves there in an animation or at once (scrollGlides).
struct ScrollTargetValue {
    Q_GADGET
    QML_VALUE_TYPE(scrollTarget)
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(qreal offset MEMBER offset)
    Q_PROPERTY(int alignment MEMBER alignment)
    Q_PROPERTY(QString alignmentName MEMBER alignmentName)
    Q_PROPERTY(bool glides MEMBER glides)

public:
    bool valid = false;
    qreal offset = 0;
    int alignment = 0;
    QString alignmentName;
    bool glides = false;
};

// The heights the match summary rests at: S1–S3 by name, and the lowest (S0 while sighting,
// S1 in a match) and highest it may be dragged to.
struct SummaryRestsValue {
    Q_GADGET
    QML_VALUE_TYPE(summaryRests)
    Q_PROPERTY(qreal lowest MEMBER lowest)
    Q_PROPERTY(qreal s1 MEMBER s1)
    Q_PROPERTY(qreal s2 MEMBER s2)
    Q_PROPERTY(qreal s3 MEMBER s3)

public:
    qreal lowest = 0;
    qreal s1 = 0;
    qreal s2 = 0;
    qreal s3 = 0;
    friend bool operator==(const SummaryRestsValue&, const SummaryRestsValue&) = default;
};

// The group figures of a series or of the match: a title, and per line a label and a value.
struct GroupFiguresValue {
    Q_GADGET
    QML_VALUE_TYPE(groupFigures)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QStringList labels MEMBER labels)
    Q_PROPERTY(QStringList values MEMBER values)
    Q_PROPERTY(int seriesIndex MEMBER seriesIndex)
    Q_PROPERTY(bool clickValueEditable MEMBER clickValueEditable)
    Q_PROPERTY(bool clickValueKept MEMBER clickValueKept)
    Q_PROPERTY(QString horizontalClickText MEMBER horizontalClickText)
    Q_PROPERTY(QString verticalClickText MEMBER verticalClickText)

public:
    QString title;
    QStringList labels;
    QStringList values;
    // The series the figures are of (-1: the match).
    int seriesIndex = -1;
    // The sheet can keep the click value of the face's sight (a live session with a group);
    // whether one is kept and its values as the shooter typed them.
    bool clickValueEditable = false;
    bool clickValueKept = false;
    QString horizontalClickText;
    QString verticalClickText;
};

}  // namespace tavik
