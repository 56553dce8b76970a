#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/completer.h"
#include "core/failures.h"

class QSettings;

namespace tavik {

// The backing store could not be read when the preferences were loaded.
class PreferencesReadFailure : public Failure {
    using Failure::Failure;
};

// The backing store could not be written; the cached value stays in force for this run only.
class PreferencesWriteFailure : public Failure {
    using Failure::Failure;
};

// The per-user key-value store of the program's preferences: string keys, string values.
//
// Every stored key is read into a cache when the store is built; reads use the cache only.
// setString and remove change the cache at once, so a following read sees the change, and
// complete when the backing store has been written. Writes started before control returns to
// the event loop are written together in one pass, so writes of different keys that are in
// flight at the same time all land. A write that fails keeps the cached value for the rest
// of the run and fails the awaiting caller with PreferencesWriteFailure; the owner of the key
// decides what that means for its feature.
class PreferencesStore {
public:
    // The platform's native per-user store (the registry on Windows, an ini file elsewhere).
    PreferencesStore();
    // An ini file at the given path; tests use it to stay isolated.
    explicit PreferencesStore(QString iniFilePath);
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;
    // Writes what is still pending before the store goes away.
    ~PreferencesStore();

    [[nodiscard]] std::optional<QString> getString(const QString& key) const;
    [[nodiscard]] bool containsKey(const QString& key) const;

    QCoro::Task<void> setString(QString key, QString value);
    QCoro::Task<void> remove(QString key);

    // Where the values live (file path or registry path), for messages.
    [[nodiscard]] QString location() const;

private:
    using Opener = std::function<std::unique_ptr<QSettings>()>;
    struct Batch {
        // Last change per key wins; nullopt removes the key.
        std::map<QString, std::optional<QString>> changes;
        std::vector<Completer<bool>> waiters;
    };

    explicit PreferencesStore(Opener opener);
    void load();
    Completer<bool> enqueue(const QString& key, std::optional<QString> value);
    void flush();

    Opener m_open;
    QHash<QString, QString> m_cache;
    std::unique_ptr<Batch> m_pending;
    QTimer m_flushTimer;
};

}  // namespace tavik
