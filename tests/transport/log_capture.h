#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace tavik::test {

// Collects the program's trace lines while it lives, from every thread (simulators in tests
// run on threads of their own). `rules` picks the categories, as QLoggingCategory's filter
// rules: by default every debug line of the program.
class LogCapture {
public:
    explicit LogCapture(const QString& rules = QStringLiteral("tavik.*.debug=true")) {
        clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        QLoggingCategory::setFilterRules(rules);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines so far, in the order they were written.
    [[nodiscard]] static QStringList lines() {
        QMutexLocker lock(&mutex());
        return store();
    }
    [[nodiscard]] static bool has(const QString& line) { return lines().contains(line); }
    [[nodiscard]] static qsizetype countStartingWith(const QString& prefix) {
        return startingWith({prefix}).size();
    }
    // The lines that start with any of the prefixes, in order.
    [[nodiscard]] static QStringList startingWith(const QStringList& prefixes) {
        QStringList found;
        for (const QString& line : lines()) {
            for (const QString& prefix : prefixes) {
                if (line.startsWith(prefix)) {
                    found << line;
                    break;
                }
            }
        }
        return found;
    }
    static void clear() {
        QMutexLocker lock(&mutex());
        store().clear();
    }

private:
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static QStringList& store() {
        static QStringList collected;
        return collected;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        QMutexLocker lock(&mutex());
        store().append(message);
    }

    QtMessageHandler m_previous = nullptr;
};

}  // namespace tavik::test
