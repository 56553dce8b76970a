/*
 * Decides where the main window opens and keeps that frame in the preferences as a short text.
 * Loading parses the text into an optional geometry, which placing then fits to the screen at
 * hand. Saving runs the other way and does not make the caller wait for the write.
 */
#include "settings/window_geometry.h"

#include <qcoro/qcorotask.h>
#include <QStringList>
#include <algorithm>

#include "core/logging.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"

namespace tavik {

namespace {

const QString kMaximized = QStringLiteral("maximized");

// rect moved (and shrunk when it must) to lie within area.
QRect keptWithin(QRect rect, const QRect& area) {
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    // The size has to be shrunk first, since std::clamp needs a lower bound no greater than the
    // upper one. QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 1919 a
    // width of 1280 allows a left edge up to 640.
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

// The text is taken by value so that it lives in the coroutine while the write is suspended. The
// store is held by reference and must outlive the write.
QCoro::Task<void> write(PreferencesStore& store, QString text) {
    try {
        co_await store.setString(PreferenceKeys::windowGeometry, std::move(text));
    } catch (const PreferencesWriteFailure& failure) {
        qCWarning(lcSettings).noquote()
            << "The window's size and position are not remembered:" << failure.text();
    }
}

}  // namespace

WindowGeometry WindowGeometry::place(const QRect& available,
                                     const std::optional<WindowGeometry>& remembered) {
    // A screen smaller than the usual window: all of it.
    if (available.width() < kUsualWidth || available.height() < kUsualHeight) {
        // One short side is enough: 1920 by 700 opens maximized, while exactly 1280 by 800 does
        // not.
        return {available, true};
    }
    if (remembered && remembered->rect.width() >= kMinimumWidth &&
        remembered->rect.height() >= kMinimumHeight) {
        // Another screen, or a smaller one now: the remembered frame is brought within reach.
        return {keptWithin(remembered->rect, available), remembered->maximized};
    }
    QRect usual(0, 0, kUsualWidth, kUsualHeight);
    usual.moveCenter(available.center());
    return {usual, false};
}

QString WindowGeometry::toText() const {
    QString text = QStringLiteral("%1,%2,%3,%4")
                       .arg(rect.x())
                       .arg(rect.y())
                       .arg(rect.width())
                       .arg(rect.height());
    if (maximized) {
        text += QLatin1Char(',') + kMaximized;
    }
    return text;
}

std::optional<WindowGeometry> WindowGeometry::fromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    // A fifth part is accepted only when it is exactly the word toText appends, so its presence
    // alone can stand for the flag below.
    if (parts.size() != 4 && !(parts.size() == 5 && parts[4] == kMaximized)) {
        return std::nullopt;
    }
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    // The position may be negative, as on a screen left of the main one, but an empty or inverted
    // size is refused.
    if (numbers[2] <= 0 || numbers[3] <= 0) {
        return std::nullopt;
    }
    return WindowGeometry{QRect(numbers[0], numbers[1], numbers[2], numbers[3]), parts.size() == 5};
}

std::optional<WindowGeometry> WindowGeometry::load(const PreferencesStore& store) {
    const std::optional<QString> text = store.getString(PreferenceKeys::windowGeometry);
    return text ? fromText(*text) : std::nullopt;
}

void WindowGeometry::save(PreferencesStore& store) const {
    // The write finishes by itself; a failure is only logged.
    QCoro::Task<void> writing = write(store, toText());
    Q_UNUSED(writing);
}

}  // namespace tavik
