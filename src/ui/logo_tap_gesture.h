#pragma once

#include <QtGlobal>

namespace tavik {

// The logo's hidden gesture: five taps, each less than a second after the one before.
//
// Equivalent to a tap counter whose one-second timer, restarted by every tap, sets it back to
// zero: a gap of a second or more starts the count again. Times are milliseconds of any
// monotonic clock.
class LogoTapGesture {
public:
    static constexpr qint64 kMaxGapMs = 1000;
    static constexpr int kTaps = 5;

    // Counts a tap; true when it completes the gesture, which then starts again from zero.
    bool tap(qint64 nowMs) {
        if (m_count > 0 && nowMs - m_lastTapMs >= kMaxGapMs) {
            m_count = 0;
        }
        m_lastTapMs = nowMs;
        if (++m_count < kTaps) {
            return false;
        }
        m_count = 0;
        return true;
    }

    [[nodiscard]] int count() const { return m_count; }

private:
    int m_count = 0;
    qint64 m_lastTapMs = 0;
};

}  // namespace tavik
