#pragma once

#include <qqmlintegration.h>
#include <QFont>
#include <QPointer>
#include <QQuickPaintedItem>

namespace tavik {

class SessionProgressModel;
class ThemeModel;

// What the progress sheet's painted charts share: the model whose values they draw, the theme
// whose colours and font they use, and a repaint whenever either changes.
class ChartItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_MOC_INCLUDE("ui/theme_model.h")
    Q_MOC_INCLUDE("ui/results/session_progress_model.h")

    Q_PROPERTY(tavik::ThemeModel* theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(tavik::SessionProgressModel* model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit ChartItem(QQuickItem* parent = nullptr);

    [[nodiscard]] ThemeModel* theme() const;
    void setTheme(ThemeModel* theme);
    [[nodiscard]] SessionProgressModel* model() const;
    void setModel(SessionProgressModel* model);

Q_SIGNALS:
    void themeChanged();
    void modelChanged();

protected:
    // The theme's text font at the size of the charts' labels.
    [[nodiscard]] QFont labelFont() const;

private:
    QPointer<ThemeModel> m_theme;
    QPointer<SessionProgressModel> m_model;
};

}  // namespace tavik
