#pragma once

#include <qqmlintegration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantAnimation>
#include <QVariantList>

#include "core/subscription.h"
#include "settings/theme.h"

namespace tavik {

class SettingsHolder;

// One of the theme's panel shadows as the screens draw it: a soft line of its colour at an
// offset, as wide as its blur.
struct PanelShadowValue {
    Q_GADGET
    QML_VALUE_TYPE(panelShadow)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)
    Q_PROPERTY(qreal blur MEMBER blur)

public:
    QColor color;
    qreal x = 0;
    qreal y = 0;
    qreal blur = 0;
};

// The theme as the screens read it: every colour slot, the text styles and the shadows.
//
// A theme change blends every colour from the old theme to the new one over 200 ms, linearly,
// the faces' colours included, so the whole window changes together; the fonts, shadows and
// flags switch at once.
class ThemeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The theme comes from the application object")

    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool useFade READ useFade NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor tableSurface READ tableSurface NOTIFY changed)
    Q_PROPERTY(QColor notificationSurface READ notificationSurface NOTIFY changed)
    Q_PROPERTY(QColor barSurface READ barSurface NOTIFY changed)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor fade READ fade NOTIFY changed)
    Q_PROPERTY(QColor handle READ handle NOTIFY changed)
    Q_PROPERTY(QColor selectedRow READ selectedRow NOTIFY changed)
    Q_PROPERTY(QColor seriesHeader READ seriesHeader NOTIFY changed)
    Q_PROPERTY(QColor strongDivider READ strongDivider NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    Q_PROPERTY(QColor logoTarget READ logoTarget NOTIFY changed)
    Q_PROPERTY(QColor logoTrace READ logoTrace NOTIFY changed)
    Q_PROPERTY(QFont baseFont READ baseFont NOTIFY changed)
    Q_PROPERTY(QFont notificationFont READ notificationFont NOTIFY changed)
    Q_PROPERTY(QFont emphasisFont READ emphasisFont NOTIFY changed)
    // A PanelShadowValue per shadow; none in the light theme.
    Q_PROPERTY(QVariantList panelShadows READ panelShadows NOTIFY changed)

public:
    static constexpr int kChangeMs = 200;

    explicit ThemeModel(QObject* parent = nullptr);

    // Shows the holder's theme at once, then blends to every new one.
    void follow(SettingsHolder& holder);
    void setTheme(const AppTheme& theme, bool animate);

    [[nodiscard]] const AppTheme& theme() const { return m_target; }
    [[nodiscard]] bool dark() const { return m_target.type == TavikThemeType::dark; }
    [[nodiscard]] bool useFade() const { return m_target.emphasis.useFade; }
    [[nodiscard]] QColor surface() const { return m_shown.surface; }
    [[nodiscard]] QColor tableSurface() const { return m_shown.tableSurface; }
    [[nodiscard]] QColor notificationSurface() const { return m_shown.notificationSurface; }
    [[nodiscard]] QColor barSurface() const { return m_shown.barSurface; }
    [[nodiscard]] QColor textPrimary() const { return m_shown.textPrimary; }
    [[nodiscard]] QColor textSecondary() const { return m_shown.textSecondary; }
    [[nodiscard]] QColor fade() const { return m_shown.fade; }
    [[nodiscard]] QColor handle() const { return m_shown.handle; }
    [[nodiscard]] QColor selectedRow() const { return m_shown.selectedRow; }
    [[nodiscard]] QColor seriesHeader() const { return m_shown.seriesHeader; }
    [[nodiscard]] QColor strongDivider() const { return m_shown.strongDivider; }
    [[nodiscard]] QColor success() const { return m_shown.success; }
    [[nodiscard]] QColor error() const { return m_shown.error; }
    [[nodiscard]] QColor accent() const { return m_shown.accent; }
    [[nodiscard]] QColor warning() const { return m_shown.warning; }
    [[nodiscard]] QColor scrim() const { return m_shown.scrim; }
    [[nodiscard]] QColor logoTarget() const { return m_shownLogo.logoTarget; }
    [[nodiscard]] QColor logoTrace() const { return m_shownLogo.logoTrace; }
    [[nodiscard]] QFont baseFont() const { return m_target.baseText.font(); }
    [[nodiscard]] QFont notificationFont() const { return m_target.notificationText.font(); }
    [[nodiscard]] QFont emphasisFont() const { return m_target.emphasis.emphasisText.font(); }
    [[nodiscard]] QVariantList panelShadows() const;
    // The faces' colours as shown now (blending during a theme change).
    [[nodiscard]] const TargetColours& faceColours() const { return m_shownFace; }

    // Whether a blend is running.
    [[nodiscard]] bool isChanging() const;

Q_SIGNALS:
    void changed();

private:
    void blend(qreal progress);

    AppTheme m_from;
    AppTheme m_target;
    ThemePalette m_shown;
    LogoColours m_shownLogo;
    TargetColours m_shownFace;
    QVariantAnimation m_animation;
    Subscription m_following;
};

// Colour a at t = 0, b at t = 1, every channel alpha included blended linearly.
[[nodiscard]] QColor blendColour(const QColor& a, const QColor& b, qreal t);

}  // namespace tavik
