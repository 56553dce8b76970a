#pragma once

#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

namespace tavik::test {

// Collects the program's trace lines (debug included) while it lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        QLoggingCategory::setFilterRules(QStringLiteral("tavik.*.debug=true"));
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    [[nodiscard]] static bool has(const QString& line) { return lines().contains(line); }
    [[nodiscard]] static qsizetype countStartingWith(const QString& prefix) {
        qsizetype count = 0;
        for (const QString& line : lines()) {
            count += line.startsWith(prefix) ? 1 : 0;
        }
        return count;
    }
    static void clear() { lines().clear(); }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        lines().append(message);
    }

    QtMessageHandler m_previous = nullptr;
};

}  // namespace tavik::test
