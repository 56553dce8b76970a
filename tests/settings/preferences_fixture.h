#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <exception>

#include "settings/preferences_store.h"

// An isolated preferences file in a temporary folder of its own.
class PreferencesFixture {
public:
    PreferencesFixture() {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("prefs")));
    }

    [[nodiscard]] QString folder() const { return m_root.filePath(QStringLiteral("prefs")); }
    [[nodiscard]] QString path() const { return folder() + QStringLiteral("/tavik.ini"); }

    [[nodiscard]] bool fileExists() const { return QFile::exists(path()); }

    [[nodiscard]] QByteArray fileBytes() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return file.readAll();
    }

    // Writes the file as a person editing it by hand would.
    void writeFile(const QByteArray& bytes) const {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Puts a plain file where the preferences folder was, so that no write can succeed, even
    // for a user that permissions do not stop.
    void makeUnwritable() const {
        QVERIFY(QDir(folder()).removeRecursively());
        QFile blocker(folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }

    void makeWritableAgain() const {
        QVERIFY(QFile::remove(folder()));
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("prefs")));
    }

private:
    QTemporaryDir m_root;
};

// Runs the event loop until the holder has handled every queued event.
template <typename Holder>
void settle(Holder& holder) {
    QTRY_VERIFY_WITH_TIMEOUT(holder.isIdle(), 5000);
}

// The stored text of a key, or "<absent>".
inline QString stored(const tavik::PreferencesStore& store, const QString& key) {
    return store.getString(key).value_or(QStringLiteral("<absent>"));
}

// Waits for the task and tells whether it failed with E. QCoro::waitFor does not pass a
// failure on (it would wait for ever), so the task is awaited inside a probe.
template <typename E>
bool failsWith(QCoro::Task<void> task) {
    auto probe = [](QCoro::Task<void> awaited) -> QCoro::Task<bool> {
        try {
            co_await awaited;
        } catch (const E&) {
            co_return true;
        } catch (const std::exception& other) {
            qWarning() << "unexpected failure:" << other.what();
        }
        co_return false;
    };
    return QCoro::waitFor(probe(std::move(task)));
}
