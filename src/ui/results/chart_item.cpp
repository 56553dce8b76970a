/*
 * Keeps the theme and model of a chart as weak pointers and asks for a repaint when either is
 * swapped or reports a change. Both setters take the same steps: leave if nothing changes, drop
 * the old object's connections, connect the new one, repaint and signal.
 */
#include "ui/results/chart_item.h"

#include "ui/results/session_progress_model.h"
#include "ui/theme_model.h"

namespace tavik {

namespace {

constexpr int kLabelPixels = 12;

}  // namespace

ChartItem::ChartItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

ThemeModel* ChartItem::theme() const {
    return m_theme;
}

SessionProgressModel* ChartItem::model() const {
    return m_model;
}

void ChartItem::setTheme(ThemeModel* theme) {
    if (theme == m_theme) {
        return;
    }
    if (m_theme) {
        // Without this, a theme no longer in use would go on repainting the chart.
        disconnect(m_theme, nullptr, this, nullptr);
    }
    m_theme = theme;
    if (m_theme) {
        connect(m_theme, &ThemeModel::changed, this, [this] { update(); });
    }
    update();
    Q_EMIT themeChanged();
}

void ChartItem::setModel(SessionProgressModel* model) {
    if (model == m_model) {
        return;
    }
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
    }
    m_model = model;
    if (m_model) {
        connect(m_model, &SessionProgressModel::changed, this, [this] { update(); });
    }
    update();
    Q_EMIT modelChanged();
}

QFont ChartItem::labelFont() const {
    QFont font = m_theme ? m_theme->baseFont() : QFont();
    font.setPixelSize(kLabelPixels);
    font.setBold(false);
    return font;
}

}  // namespace tavik
