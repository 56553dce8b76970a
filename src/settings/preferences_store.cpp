#include "settings/preferences_store.h"

#include <QSettings>
#include <exception>
#include <utility>

#include "core/logging.h"

namespace tavik {

namespace {

const QString kOrganisation = QStringLiteral("Tavik");
const QString kApplication = QStringLiteral("Tavik Et");

QString statusText(QSettings::Status status) {
    switch (status) {
        case QSettings::NoError:
            return QStringLiteral("no error");
        case QSettings::AccessError:
            return QStringLiteral("access error");
        case QSettings::FormatError:
            return QStringLiteral("format error");
    }
    return QStringLiteral("unknown error");
}

// The program stores only strings. A hand-edited ini file can hold values that the ini reader
// turns into other types (a list where commas are unquoted, "@Variant(...)"); such a value is
// treated as absent, so its owner falls back to its default.
std::optional<QString> storedText(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    return std::nullopt;
}

}  // namespace

PreferencesStore::PreferencesStore()
    : PreferencesStore(Opener([] {
          return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             kOrganisation, kApplication);
      })) {}

PreferencesStore::PreferencesStore(QString iniFilePath)
    : PreferencesStore(Opener([path = std::move(iniFilePath)] {
          return std::make_unique<QSettings>(path, QSettings::IniFormat);
      })) {}

PreferencesStore::PreferencesStore(Opener opener) : m_open(std::move(opener)) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    QObject::connect(&m_flushTimer, &QTimer::timeout, [this] { flush(); });
    load();
}

PreferencesStore::~PreferencesStore() {
    m_flushTimer.stop();
    // A waiter resumed by the flush may start another write; write that too.
    while (m_pending) {
        flush();
    }
}

void PreferencesStore::load() {
    const auto settings = m_open();
    if (settings->status() != QSettings::NoError) {
        throw PreferencesReadFailure(
            QStringLiteral("Preferences could not be read from %1 (%2)")
                .arg(settings->fileName(), statusText(settings->status())));
    }
    const QStringList keys = settings->allKeys();
    for (const QString& key : keys) {
        if (auto text = storedText(settings->value(key))) {
            m_cache.insert(key, *text);
        } else {
            qCWarning(lcSettings).noquote()
                << "Ignoring the preference" << key << "that is not text";
        }
    }
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
    const auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool PreferencesStore::containsKey(const QString& key) const {
    return m_cache.contains(key);
}

QString PreferencesStore::location() const {
    return m_open()->fileName();
}

QCoro::Task<void> PreferencesStore::setString(QString key, QString value) {
    m_cache.insert(key, value);
    const Completer<bool> written = enqueue(key, std::move(value));
    // The store may be gone after this point; only the frame is used.
    co_await written;
}

QCoro::Task<void> PreferencesStore::remove(QString key) {
    m_cache.remove(key);
    const Completer<bool> written = enqueue(key, std::nullopt);
    co_await written;
}

Completer<bool> PreferencesStore::enqueue(const QString& key, std::optional<QString> value) {
    if (!m_pending) {
        m_pending = std::make_unique<Batch>();
        m_flushTimer.start();
    }
    m_pending->changes[key] = std::move(value);
    m_pending->waiters.emplace_back();
    return m_pending->waiters.back();
}

void PreferencesStore::flush() {
    const std::unique_ptr<Batch> batch = std::exchange(m_pending, nullptr);
    if (!batch) {
        return;
    }
    std::exception_ptr failure;
    {
        // A fresh handle per pass: QSettings keeps an error status once set, and each pass
        // must report its own outcome.
        const auto settings = m_open();
        for (const auto& [key, value] : batch->changes) {
            if (value) {
                settings->setValue(key, *value);
            } else {
                settings->remove(key);
            }
        }
        settings->sync();
        if (settings->status() != QSettings::NoError) {
            const QString text = QStringLiteral("Preferences could not be written to %1 (%2)")
                                     .arg(settings->fileName(), statusText(settings->status()));
            qCWarning(lcSettings).noquote() << text;
            failure = std::make_exception_ptr(PreferencesWriteFailure(text));
        }
    }
    // Resuming a waiter may start new writes; they go into a new batch.
    for (auto& waiter : batch->waiters) {
        if (failure) {
            waiter.fail(failure);
        } else {
            waiter.complete(true);
        }
    }
}

}  // namespace tavik
