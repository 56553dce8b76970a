#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <algorithm>

namespace tavik {

// Where the shooting page's header bar puts the shooter label and the title.
//
// The title is centred over the target area (right of the shot-list panel). When the label or
// a narrow window leaves too little room it moves right of the label; at worst it is cut at
// the right edge with at least kMinTitle of it visible, and the label is cut before it reaches
// the title. Neither starts under the open panel, which covers the header's left part: the
// label starts right of the panel button, or right of the panel while it is open. A mark at the
// right edge (results not saved) keeps its room: the title ends before it.
struct HeaderLayout {
    Q_GADGET
    QML_VALUE_TYPE(headerLayout)
    Q_PROPERTY(qreal labelX MEMBER labelX)
    Q_PROPERTY(qreal labelWidth MEMBER labelWidth)
    Q_PROPERTY(qreal titleX MEMBER titleX)
    Q_PROPERTY(qreal titleWidth MEMBER titleWidth)

public:
    static constexpr qreal kStart = 64;   // after the panel button
    static constexpr qreal kGap = 16;     // between label and title
    static constexpr qreal kMargin = 16;  // at the right edge
    static constexpr qreal kMinTitle = 120;

    qreal labelX = kStart;
    qreal labelWidth = 0;
    qreal titleX = 0;
    qreal titleWidth = 0;

    [[nodiscard]] static HeaderLayout place(qreal pageWidth, qreal panelWidth, qreal labelWanted,
                                            qreal titleWanted, qreal markWidth = 0) {
        HeaderLayout layout;
        const qreal right = pageWidth - kMargin - (markWidth > 0 ? markWidth + kGap : 0);
        const qreal first = panelWidth > 0 ? std::max(kStart, panelWidth + kGap) : kStart;
        layout.labelX = first;
        const qreal labelEnd = labelWanted > 0 ? first + labelWanted + kGap : first;
        const qreal centred = panelWidth + (pageWidth - panelWidth - titleWanted) / 2;
        // Rightmost start that still shows the whole title, or kMinTitle of it.
        const qreal latest = right - std::min(titleWanted, kMinTitle);
        layout.titleX =
            std::clamp(std::max({centred, labelEnd, first}), first, std::max(first, latest));
        layout.titleWidth = std::max<qreal>(0, std::min(titleWanted, right - layout.titleX));
        layout.labelWidth =
            labelWanted > 0 ? std::clamp(layout.titleX - kGap - first, qreal(0), labelWanted) : 0;
        return layout;
    }

    friend bool operator==(const HeaderLayout&, const HeaderLayout&) = default;
};

}  // namespace tavik
