/*
 * Holds the current notification and takes it down on timeout, on request or when its action runs;
 * a new show() overwrites the old one and restarts the time.
 */
#include "ui/notification_model.h"

namespace tavik {

NotificationModel::NotificationModel(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kShownMs);
    connect(&m_timer, &QTimer::timeout, this, &NotificationModel::remove);
}

void NotificationModel::show(const QString& text, const QString& actionLabel,
                             std::function<void()> action) {
    m_shown = true;
    m_text = text;
    m_actionLabel = actionLabel;
    m_action = std::move(action);
    m_timer.start();
    Q_EMIT changed();
}

void NotificationModel::remove() {
    m_timer.stop();
    if (!m_shown) {
        return;
    }
    m_shown = false;
    m_action = {};
    Q_EMIT changed();
}

void NotificationModel::runAction() {
    // Taken out first because remove() clears m_action. It runs last, so a notification that the
    // action itself shows stays up.
    auto action = std::move(m_action);
    remove();
    if (action) {
        action();
    }
}

qreal NotificationModel::sideMargin(qreal windowWidth) {
    return windowWidth > kWideWidth ? (windowWidth - kWideWidth) / 2 : kNarrowMargin;
}

}  // namespace tavik
