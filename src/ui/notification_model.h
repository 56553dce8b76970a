#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace tavik {

// The notification bar over the bottom of the window: one notification at a time, shown for
// ten seconds, with an optional action.
class NotificationModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Notifications come from the application object")

    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)

public:
    static constexpr int kShownMs = 10'000;
    static constexpr qreal kWideWidth = 500;
    static constexpr qreal kNarrowMargin = 20;
    static constexpr qreal kBottomMargin = 24;

    explicit NotificationModel(QObject* parent = nullptr);

    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QString actionLabel() const { return m_actionLabel; }

    // Replaces whatever is shown. An empty action label shows no action.
    void show(const QString& text, const QString& actionLabel = {},
              std::function<void()> action = {});
    Q_INVOKABLE void remove();
    // Runs the action and removes the notification.
    Q_INVOKABLE void runAction();

    // The left and right margin of the bar in a window of this width: the bar is 500 px wide
    // on wide windows, and keeps 20 px from each edge on narrow ones.
    [[nodiscard]] Q_INVOKABLE static qreal sideMargin(qreal windowWidth);

Q_SIGNALS:
    void changed();

private:
    bool m_shown = false;
    QString m_text;
    QString m_actionLabel;
    std::function<void()> m_action;
    QTimer m_timer;
};

}  // namespace tavik
