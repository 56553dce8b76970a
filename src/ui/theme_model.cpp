/*
 * Holds the theme and blends its colours when another one arrives. setTheme copies the colours
 * shown now into m_from, stores the new theme in m_target and either starts the animation or calls
 * blend(1.0); the animation's values go to blend too, which recomputes the shown colours and emits
 * changed. The colour getters read those shown colours, while fonts, flags and shadows come
 * straight from m_target and so don't blend.
 */
#include "ui/theme_model.h"

#include <QGuiApplication>

#include "settings/settings_holder.h"

namespace tavik {

namespace {

// The values are matched to ThemePalette's fields by position, so the order must follow that
// struct. The final colours pass through here too, so a slot left out would miss them even after
// the blend.
ThemePalette blendPalette(const ThemePalette& a, const ThemePalette& b, qreal t) {
    return {blendColour(a.surface, b.surface, t),
            blendColour(a.tableSurface, b.tableSurface, t),
            blendColour(a.notificationSurface, b.notificationSurface, t),
            blendColour(a.barSurface, b.barSurface, t),
            blendColour(a.textPrimary, b.textPrimary, t),
            blendColour(a.textSecondary, b.textSecondary, t),
            blendColour(a.fade, b.fade, t),
            blendColour(a.handle, b.handle, t),
            blendColour(a.selectedRow, b.selectedRow, t),
            blendColour(a.seriesHeader, b.seriesHeader, t),
            blendColour(a.strongDivider, b.strongDivider, t),
            blendColour(a.success, b.success, t),
            blendColour(a.error, b.error, t),
            blendColour(a.accent, b.accent, t),
            blendColour(a.warning, b.warning, t),
            blendColour(a.scrim, b.scrim, t)};
}

}  // namespace

// A red of 0.2 going to 0.6 is 0.3 at t = 0.25. Colour channels aren't weighted by alpha, so a
// transparent end still tints the middle.
QColor blendColour(const QColor& a, const QColor& b, qreal t) {
    const auto mix = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    const QColor ra = a.toRgb();
    const QColor rb = b.toRgb();
    return QColor::fromRgbF(mix(ra.redF(), rb.redF()), mix(ra.greenF(), rb.greenF()),
                            mix(ra.blueF(), rb.blueF()), mix(ra.alphaF(), rb.alphaF()));
}

ThemeModel::ThemeModel(QObject* parent) : QObject(parent) {
    // Gives the getters a full theme before follow or setTheme is called.
    m_target = AppTheme::build(TavikThemeType::dark);
    m_from = m_target;
    m_shown = m_target.palette;
    m_shownLogo = m_target.logo;
    m_shownFace = m_target.targetColours;
    m_animation.setDuration(kChangeMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { blend(value.toReal()); });
}

void ThemeModel::follow(SettingsHolder& holder) {
    bool first = true;
    // The lambda keeps its own copy of first, which outlives this call; only the first state skips
    // the blend.
    m_following = holder.watch([this, first](const SettingsState& state) mutable {
        setTheme(state.theme, !first);
        first = false;
    });
}

void ThemeModel::setTheme(const AppTheme& theme, bool animate) {
    if (theme == m_target) {
        return;
    }
    m_animation.stop();
    m_from = AppTheme(m_target);
    // Starting from the shown colours avoids a jump when a blend is interrupted: a channel halfway
    // from 0 to 1 sets off from 0.5.
    m_from.palette = m_shown;
    m_from.logo = m_shownLogo;
    m_from.targetColours = m_shownFace;
    m_target = theme;
    // Standard controls (scroll bars, text fields) follow the theme too.
    QGuiApplication::setPalette(m_target.toolkitPalette());
    if (animate) {
        m_animation.start();
    } else {
        blend(1.0);
    }
}

bool ThemeModel::isChanging() const {
    return m_animation.state() == QAbstractAnimation::Running;
}

void ThemeModel::blend(qreal progress) {
    m_shown = blendPalette(m_from.palette, m_target.palette, progress);
    m_shownLogo = {blendColour(m_from.logo.logoTarget, m_target.logo.logoTarget, progress),
                   blendColour(m_from.logo.logoTrace, m_target.logo.logoTrace, progress)};
    const TargetColours& from = m_from.targetColours;
    const TargetColours& to = m_target.targetColours;
    m_shownFace = {blendColour(from.black, to.black, progress),
                   blendColour(from.black2, to.black2, progress),
                   blendColour(from.white, to.white, progress),
                   blendColour(from.shotFill, to.shotFill, progress),
                   blendColour(from.currentShotFill, to.currentShotFill, progress),
                   blendColour(from.shotOutline, to.shotOutline, progress),
                   blendColour(from.sightingMarker, to.sightingMarker, progress)};
    // One signal serves all the properties, so it comes after the three shown sets are complete.
    Q_EMIT changed();
}

QVariantList ThemeModel::panelShadows() const {
    QVariantList list;
    for (const Shadow& shadow : m_target.panelShadows.shadows) {
        // Wrapped as a gadget value, so QML can read its fields by name.
        list.append(QVariant::fromValue(PanelShadowValue{shadow.color, shadow.offset.x(),
                                                         shadow.offset.y(), shadow.blurRadius}));
    }
    return list;
}

}  // namespace tavik
