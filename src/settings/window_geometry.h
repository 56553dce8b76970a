#pragma once

#include <QRect>
#include <QString>
#include <optional>

namespace tavik {

class PreferencesStore;

// Where the window opens: within the screen's available area, maximized on a small screen,
// else at its last size and position when they still fit, else at its usual size centred.
struct WindowGeometry {
    // The window's size when nothing is remembered, in device-independent pixels.
    static constexpr int kUsualWidth = 1280;
    static constexpr int kUsualHeight = 800;
    // The window's own minimum size.
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 420;

    // The window's normal (not maximized) frame.
    QRect rect;
    bool maximized = false;

    // Where the window opens on a screen whose available area is `available`.
    [[nodiscard]] static WindowGeometry place(const QRect& available,
                                              const std::optional<WindowGeometry>& remembered);

    // "x,y,width,height" followed by ",maximized" when it is; nothing for a malformed text.
    [[nodiscard]] QString toText() const;
    [[nodiscard]] static std::optional<WindowGeometry> fromText(const QString& text);

    // The remembered geometry in the preferences (none when missing or malformed), and keeping
    // it there.
    [[nodiscard]] static std::optional<WindowGeometry> load(const PreferencesStore& store);
    void save(PreferencesStore& store) const;

    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

}  // namespace tavik
