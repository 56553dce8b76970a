/*
 * Settles the version text at construction; a reset renews only the capture and its start time.
 */
#include "core/app_diagnostics.h"

namespace tavik {

AppDiagnostics::AppDiagnostics()
    : AppDiagnostics(QStringLiteral(TAVIK_VERSION), QStringLiteral(TAVIK_BUILD_ID)) {}

AppDiagnostics::AppDiagnostics(QString version, QString buildId)
    : m_versionText(chooseVersionText(version, buildId)),
      m_startTime(QDateTime::currentDateTime()) {}

QString AppDiagnostics::chooseVersionText(const QString& version, const QString& buildId) {
    // "0.0.3" gives the build identifier, "1.0.0" the version itself.
    return version.startsWith(QStringLiteral("0.0")) ? buildId : version;
}

void AppDiagnostics::reset() {
    // The last device stays known across a reset.
    m_captured.clear();
    m_startTime = QDateTime::currentDateTime();
}

}  // namespace tavik
