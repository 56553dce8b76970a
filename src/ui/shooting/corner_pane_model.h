#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>

#include "ui/shooting/corner_panes.h"

namespace tavik {

// One corner pane as QML draws it: a title, value lines ({highlighted, text} maps) and one dot
// per mode. The shooting page model fills it; a tap goes back to the page model.
class CornerPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Corner panes come from the shooting page model")
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // A PaneValue per line.
    Q_PROPERTY(QVariantList values READ values NOTIFY changed)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    Q_PROPERTY(int modeCount READ modeCount NOTIFY changed)

public:
    CornerPaneModel(CornerPane pane, std::function<void()> onTap, QObject* parent = nullptr);

    [[nodiscard]] CornerPane pane() const { return m_pane; }
    [[nodiscard]] bool visible() const { return m_visible; }
    [[nodiscard]] QString title() const { return m_mode.title; }
    [[nodiscard]] QVariantList values() const;
    [[nodiscard]] const PaneMode& mode() const { return m_mode; }
    [[nodiscard]] int modeIndex() const { return m_modeIndex; }
    [[nodiscard]] int modeCount() const { return paneModeCount(m_pane); }

    // Emits changed when anything differs from what the pane showed.
    void show(bool visible, PaneMode mode, int modeIndex);

    // The user tapped the pane: it asks for its next mode.
    Q_INVOKABLE void tap();

Q_SIGNALS:
    void changed();

private:
    CornerPane m_pane;
    std::function<void()> m_onTap;
    bool m_visible = false;
    PaneMode m_mode;
    int m_modeIndex = 0;
};

}  // namespace tavik
