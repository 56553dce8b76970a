#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "targets/target_colours.h"

namespace tavik {

// The two interface themes, in this order. The value name is what the "theme" preference stores.
enum class TavikThemeType { light, dark };

inline constexpr std::array<TavikThemeType, 2> kThemeTypes{TavikThemeType::light,
                                                           TavikThemeType::dark};

[[nodiscard]] QString themeTypeName(TavikThemeType type);
// The first theme type whose name equals the text, if any.
[[nodiscard]] std::optional<TavikThemeType> themeTypeFromName(const QString& name);
// "TavikThemeType.dark".
[[nodiscard]] QString toText(TavikThemeType type);

// A text style of the theme. Sizes are logical pixels; height is the line height factor.
struct TextStyle {
    QString family;
    qreal size = 16;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal height = 1.0;

    [[nodiscard]] QFont font() const;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The main colour set of the screens.
struct ThemePalette {
    QColor surface;              // side bar, screens and panels
    QColor tableSurface;         // the shot table
    QColor notificationSurface;  // notifications
    QColor barSurface;           // column header rows and series totals blocks
    QColor textPrimary;          // main text, selected icons, notification text
    QColor textSecondary;        // secondary text, captions, unselected icons
    QColor fade;                 // divider lines and the end colour of the shading gradients
    QColor handle;               // drag handle of list sheets
    QColor selectedRow;          // the shot row in focus
    QColor seriesHeader;         // series title rows
    QColor strongDivider;        // lines around the match summary's small target
    QColor success;              // device ready
    QColor error;                // device not ready, no device
    QColor accent;               // highlighted values, selected entries, notification actions
    QColor warning;              // the start-match control
    QColor scrim;                // dims the window behind a modal sheet

    [[nodiscard]] static ThemePalette light();
    [[nodiscard]] static ThemePalette dark();
    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

// The two layers of the logo.
struct LogoColours {
    QColor logoTarget;
    QColor logoTrace;

    [[nodiscard]] static LogoColours light();
    [[nodiscard]] static LogoColours dark();
    friend bool operator==(const LogoColours&, const LogoColours&) = default;
};

struct Shadow {
    QColor color;
    QPointF offset;
    qreal blurRadius = 0;

    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// Shadows of the side bar and of the shot-list panel.
struct PanelShadows {
    std::vector<Shadow> shadows;

    [[nodiscard]] static PanelShadows light();
    [[nodiscard]] static PanelShadows dark();
    friend bool operator==(const PanelShadows&, const PanelShadows&) = default;
};

// How emphasised labels look, and whether the side bar and shot table draw their shading.
struct EmphasisStyle {
    bool useFade = false;
    TextStyle emphasisText;

    [[nodiscard]] static EmphasisStyle light();
    [[nodiscard]] static EmphasisStyle dark();
    friend bool operator==(const EmphasisStyle&, const EmphasisStyle&) = default;
};

// A theme type with the theme data built for it. Screens only read it.
struct AppTheme {
    TavikThemeType type = TavikThemeType::dark;
    bool darkBrightness = true;
    TextStyle baseText;
    TextStyle notificationText;
    ThemePalette palette;
    LogoColours logo;
    PanelShadows panelShadows;
    EmphasisStyle emphasis;
    TargetColours targetColours;

    // Builds the theme data of a theme type.
    [[nodiscard]] static AppTheme build(TavikThemeType type);

    // The palette slots mapped onto the toolkit's own palette roles, for standard controls.
    [[nodiscard]] QPalette toolkitPalette() const;

    friend bool operator==(const AppTheme&, const AppTheme&) = default;
};

}  // namespace tavik
