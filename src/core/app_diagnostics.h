#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tavik {

// Identity of the last searched target that began to connect, as the
// diagnostics log prints it.
struct DiagnosticDeviceInfo {
    qint64 firmwareVersion = 0;
    QString serialNumber;
    std::optional<qint64> laneNum;

    friend bool operator==(const DiagnosticDeviceInfo&, const DiagnosticDeviceInfo&) = default;
};

// The one diagnostic record: version, start of the current exercise, the
// last device and every data packet received since the exercise began.
class AppDiagnostics {
public:
    AppDiagnostics();
    AppDiagnostics(QString version, QString buildId);
    virtual ~AppDiagnostics() = default;

    // The build identifier stands in for the version in development builds ("0.0…").
    [[nodiscard]] static QString chooseVersionText(const QString& version, const QString& buildId);

    [[nodiscard]] const QString& versionText() const { return m_versionText; }
    [[nodiscard]] const QDateTime& startTime() const { return m_startTime; }
    [[nodiscard]] const std::optional<DiagnosticDeviceInfo>& lastDeviceInfo() const {
        return m_lastDevice;
    }
    [[nodiscard]] const QByteArray& capturedBytes() const { return m_captured; }

    void appendBytes(const QByteArray& bytes) { m_captured.append(bytes); }
    void setLastDeviceInfo(DiagnosticDeviceInfo info) { m_lastDevice = std::move(info); }
    // Starts a new record: the captured bytes are cleared and the start time set to now.
    void reset();

private:
    QString m_versionText;
    QDateTime m_startTime;
    std::optional<DiagnosticDeviceInfo> m_lastDevice;
    QByteArray m_captured;
};

}  // namespace tavik
