#pragma once

#include <QtGlobal>
#include <algorithm>
#include <limits>

namespace tavik {

// Sizes of the modal bottom sheets and of the list sheets, in logical pixels.
struct SheetMetrics {
    static constexpr qreal kMaxWidth = 375;
    // A sheet leaves this much of the window above it.
    static constexpr qreal kTopGap = 50;
    static constexpr qreal kTitleBar = 56;
    static constexpr qreal kRow = 48;
    static constexpr qreal kMinBottomInset = 24;

    // The height a sheet may take: the window less the top gap, or the caller's maximum if
    // that is smaller. Never negative.
    [[nodiscard]] static qreal heightLimit(qreal windowHeight,
                                           qreal maximum = std::numeric_limits<qreal>::infinity()) {
        return std::max<qreal>(0, std::min(windowHeight - kTopGap, maximum));
    }

    // A list sheet is just high enough for its title bar, its rows and the bottom inset (the
    // window's safe-area inset, at least 24), within the sheet's height limit.
    [[nodiscard]] static qreal listSheetHeight(int rows, qreal windowHeight,
                                               qreal safeAreaBottom = 0) {
        const qreal content =
            kTitleBar + std::max(rows, 0) * kRow + std::max(safeAreaBottom, kMinBottomInset);
        return std::min(content, heightLimit(windowHeight));
    }

    [[nodiscard]] static qreal width(qreal windowWidth) { return std::min(windowWidth, kMaxWidth); }
};

}  // namespace tavik
