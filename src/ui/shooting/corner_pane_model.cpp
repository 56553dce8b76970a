/*
 * Keeps what one corner pane shows and announces it with a single changed signal, sent after the
 * fields are stored so that readers never see half an update. Taps go to the callback given at
 * construction.
 */
#include "ui/shooting/corner_pane_model.h"

namespace tavik {

CornerPaneModel::CornerPaneModel(CornerPane pane, std::function<void()> onTap, QObject* parent)
    : QObject(parent), m_pane(pane), m_onTap(std::move(onTap)) {}

QVariantList CornerPaneModel::values() const {
    QVariantList list;
    for (const PaneValue& value : m_mode.values) {
        list.append(QVariant::fromValue(value));
    }
    return list;
}

void CornerPaneModel::show(bool visible, PaneMode mode, int modeIndex) {
    if (visible == m_visible && modeIndex == m_modeIndex && mode == m_mode) {
        return;
    }
    m_visible = visible;
    m_mode = std::move(mode);
    m_modeIndex = modeIndex;
    Q_EMIT changed();
}

void CornerPaneModel::tap() {
    if (m_onTap) {
        m_onTap();
    }
}

}  // namespace tavik
