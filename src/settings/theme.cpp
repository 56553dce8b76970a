/*
 * Builds the complete look of the interface from a theme type and translates it for Qt. One build
 * picks the light or dark variant of each colour group and copies the values, so a finished theme
 * is plain data that can be compared and passed around. Fonts and the Qt palette are derived from
 * that data on request. The type names made here are also the text form used to look a type up
 * again, so both directions rest on the same function.
 */
#include "settings/theme.h"

namespace tavik {

namespace {

const QString kFontFamily = QStringLiteral("Lato");

QColor argb(QRgb value) {
    // The value is read as 0xAARRGGBB. fromRgba keeps the top byte as alpha, whereas building a
    // QColor from the bare QRgb would ignore it, so an opaque colour must start with FF.
    return QColor::fromRgba(value);
}

QColor blackAt(qreal opacity) {
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity));
}

TextStyle baseStyle() {
    // The fields are filled by position: family, size, weight, letter spacing, line height.
    // Reordering TextStyle would silently change what these numbers mean.
    return TextStyle{kFontFamily, 16, 400, 0.3, 1.0};
}

}  // namespace

QString themeTypeName(TavikThemeType type) {
    switch (type) {
        case TavikThemeType::light:
            return QStringLiteral("light");
        case TavikThemeType::dark:
            return QStringLiteral("dark");
    }
    // Reached only by a value outside the two enumerators, for instance one made by a cast. The
    // result is then a null string.
    return {};
}

std::optional<TavikThemeType> themeTypeFromName(const QString& name) {
    for (const TavikThemeType type : kThemeTypes) {
        // The comparison is exact and case-sensitive: "dark" is found, "Dark" is not. A new type
        // must be added to kThemeTypes as well as to themeTypeName, or its name is never
        // recognised here.
        if (themeTypeName(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

QString toText(TavikThemeType type) {
    return QStringLiteral("TavikThemeType.") + themeTypeName(type);
}

QFont TextStyle::font() const {
    QFont font(family);
    // QFont takes whole pixels, so a size of 14.5 becomes 15. The line height factor has no
    // counterpart in QFont and is not carried over; whoever lays out the text has to apply it.
    font.setPixelSize(qRound(size));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

ThemePalette ThemePalette::light() {
    ThemePalette p;
    p.surface = argb(0xFFFFFFFF);
    p.tableSurface = argb(0xFFFFFFFF);
    p.notificationSurface = argb(0xFFFFFFFF);
    p.barSurface = argb(0xFFFFFFFF);
    p.textPrimary = argb(0xFF131313);
    p.textSecondary = argb(0xFF959595);
    p.fade = argb(0xFFE8E8E8);
    p.handle = argb(0xFFD2D2D2);
    p.selectedRow = argb(0xFFF5F5F5);
    p.seriesHeader = argb(0xFFF5F5F5);
    p.strongDivider = argb(0xFFE8E8E8);
    p.success = argb(0xFF20B83D);
    p.error = argb(0xFFFE251D);
    p.accent = argb(0xFF18B851);
    p.warning = argb(0xFFFEBE00);
    p.scrim = blackAt(0.1);
    return p;
}

ThemePalette ThemePalette::dark() {
    ThemePalette p;
    p.surface = argb(0xFF1F1F28);
    p.tableSurface = argb(0xFF2E2F40);
    p.notificationSurface = argb(0xFF47475F);
    p.barSurface = argb(0xFF181820);
    p.textPrimary = argb(0xFFF5F6F7);
    p.textSecondary = argb(0xFF808098);
    p.fade = argb(0xFF2E2F40);
    p.handle = argb(0xFF47475F);
    p.selectedRow = argb(0xFF2E2F40);
    p.seriesHeader = argb(0xFF1F1F28);
    p.strongDivider = argb(0xFF47475F);
    p.success = argb(0xFF20B83D);
    p.error = argb(0xFFCC3641);
    p.accent = argb(0xFF09E57C);
    p.warning = argb(0xFFEAC223);
    p.scrim = blackAt(0.6);
    return p;
}

LogoColours LogoColours::light() {
    return {argb(0xFF959595), argb(0xFF20B83D)};
}

LogoColours LogoColours::dark() {
    return {argb(0xFF808098), argb(0xFF09E57C)};
}

PanelShadows PanelShadows::light() {
    // An empty list means that no shadow is drawn in the light theme.
    return {};
}

PanelShadows PanelShadows::dark() {
    return {{
        Shadow{blackAt(0.14), QPointF(0, 1), 1},
        Shadow{blackAt(0.12), QPointF(0, 2), 1},
        Shadow{blackAt(0.2), QPointF(0, 1), 3},
    }};
}

EmphasisStyle EmphasisStyle::light() {
    TextStyle text = baseStyle();
    text.weight = 700;
    return {true, text};
}

EmphasisStyle EmphasisStyle::dark() {
    return {false, baseStyle()};
}

AppTheme AppTheme::build(TavikThemeType type) {
    // Anything that is not dark gets the light variants, so a third type would need its own choice
    // in each line below.
    const bool dark = type == TavikThemeType::dark;
    AppTheme theme;
    theme.type = type;
    theme.darkBrightness = dark;
    theme.baseText = baseStyle();
    theme.notificationText = baseStyle();
    // Starts from the base style, so the notification text differs from it in size alone.
    theme.notificationText.size = 14;
    theme.palette = dark ? ThemePalette::dark() : ThemePalette::light();
    theme.logo = dark ? LogoColours::dark() : LogoColours::light();
    theme.panelShadows = dark ? PanelShadows::dark() : PanelShadows::light();
    theme.emphasis = dark ? EmphasisStyle::dark() : EmphasisStyle::light();
    theme.targetColours = dark ? TargetColours::dark() : TargetColours::light();
    return theme;
}

// Roles that are not set here keep the value a default-constructed QPalette gives them.
QPalette AppTheme::toolkitPalette() const {
    const ThemePalette& p = palette;
    QPalette result;
    result.setColor(QPalette::Window, p.surface);
    result.setColor(QPalette::WindowText, p.textPrimary);
    result.setColor(QPalette::Base, p.tableSurface);
    result.setColor(QPalette::AlternateBase, p.selectedRow);
    result.setColor(QPalette::Text, p.textPrimary);
    result.setColor(QPalette::PlaceholderText, p.textSecondary);
    result.setColor(QPalette::Button, p.surface);
    result.setColor(QPalette::ButtonText, p.textPrimary);
    result.setColor(QPalette::BrightText, p.error);
    result.setColor(QPalette::Highlight, p.accent);
    result.setColor(QPalette::HighlightedText, p.surface);
    result.setColor(QPalette::Link, p.accent);
    result.setColor(QPalette::ToolTipBase, p.notificationSurface);
    result.setColor(QPalette::ToolTipText, p.textPrimary);
    result.setColor(QPalette::Mid, p.fade);
    result.setColor(QPalette::Midlight, p.fade);
    result.setColor(QPalette::Light, p.surface);
    result.setColor(QPalette::Dark, p.strongDivider);
    result.setColor(QPalette::Shadow, Qt::black);
    // The calls above without a group set a role for all groups, the disabled one included. These
    // three must therefore come last, or the dimmed text colour would be overwritten.
    result.setColor(QPalette::Disabled, QPalette::Text, p.textSecondary);
    result.setColor(QPalette::Disabled, QPalette::WindowText, p.textSecondary);
    result.setColor(QPalette::Disabled, QPalette::ButtonText, p.textSecondary);
    return result;
}

}  // namespace tavik
