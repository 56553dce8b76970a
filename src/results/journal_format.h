#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "session/session_types.h"

namespace tavik {

// The session journal: one file per session, one JSON object per line, appended as the
// session goes. Each line ends with a "hash" member: the SHA-256 (hex) of the previous line's
// hash followed by the line's text without that member, so a line changed, added or removed
// by hand breaks the chain. The chain has no secret: it shows accidental and casual edits, not
// a forger who recomputes it.

// A session began: the face it is shot on, the device that delivers its shots, the shooter.
struct JournalSessionStart {
    // Wall-clock time, milliseconds since the epoch (UTC).
    std::int64_t startedAt = 0;
    QString targetUuid;
    QString faceName;
    // The device's name as the device tab shows it; empty without a device.
    QString device;
    std::optional<QString> shooterName;
    std::optional<std::int64_t> shooterNumber;
    friend bool operator==(const JournalSessionStart&, const JournalSessionStart&) = default;
};

// A shot joined the series with this index (0 and not match: the sighting series). Its line
// carries the shot's arrival as "arrivedAt": null when unknown, and absent from the lines
// written before the program kept it, which read as unknown.
struct JournalShot {
    std::int64_t seriesIndex = 0;
    bool matchSeries = false;
    Shot shot;
    friend bool operator==(const JournalShot& a, const JournalShot& b) {
        return a.seriesIndex == b.seriesIndex && a.matchSeries == b.matchSeries &&
               a.shot == b.shot && a.shot.direction == b.shot.direction;
    }
};

// The match was started: it opened the (empty) match series with this index.
struct JournalMatchStart {
    std::int64_t at = 0;
    std::int64_t seriesIndex = 1;
    friend bool operator==(const JournalMatchStart&, const JournalMatchStart&) = default;
};

// The shooter's name and number became these (both none: cleared).
struct JournalShooterChange {
    std::int64_t at = 0;
    std::optional<QString> shooterName;
    std::optional<std::int64_t> shooterNumber;
    friend bool operator==(const JournalShooterChange&, const JournalShooterChange&) = default;
};

// The device that delivers the session's shots became known after the session began.
struct JournalDeviceChange {
    std::int64_t at = 0;
    QString device;
    friend bool operator==(const JournalDeviceChange&, const JournalDeviceChange&) = default;
};

// The session was replaced by another one or the program closed it.
struct JournalSessionEnd {
    std::int64_t at = 0;
    friend bool operator==(const JournalSessionEnd&, const JournalSessionEnd&) = default;
};

using JournalEvent = std::variant<JournalSessionStart, JournalShot, JournalMatchStart,
                                  JournalShooterChange, JournalDeviceChange, JournalSessionEnd>;

// The line of event (with its newline), chained to previousHash (empty before the first
// line). hash receives the line's own hash, which the next line chains to.
[[nodiscard]] std::string journalLine(const JournalEvent& event, std::string_view previousHash,
                                      std::string& hash);

// What a journal file holds, line by line.
struct JournalEvents {
    std::vector<JournalEvent> events;
    // The last line has no newline: its write did not complete, so it was skipped.
    bool tornTail = false;
    // A complete line fails the hash chain or is not a journal line: the file was changed
    // after it was written. Lines that still read are kept.
    bool edited = false;
    // The hash of the last complete line (empty without one), which the next line chains to.
    std::string lastHash;
    // The bytes up to and including the last complete line's newline.
    std::size_t completeBytes = 0;
};

// Reads journal text in one pass; never throws on any bytes.
[[nodiscard]] JournalEvents parseJournal(std::string_view text);

}  // namespace tavik
