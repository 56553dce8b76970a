/*
 * Lists the sessions of the journal folder and opens, deletes or exports one by its row index.
 * Only refresh() fills m_entries; entries() turns them into texts at each read, in the same order,
 * so a row's index fits the other calls. Opening and exporting read the entry's file again, find
 * the session by its start time and work from that, not from the list. An opened session gets its
 * own copy of the state, while export results and failures are told in the notification bar.
 */
#include "ui/results/history_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QQmlEngine>

#include "core/logging.h"
#include "results/csv_export.h"
#include "results/export_file.h"
#include "results/result_sheet_pdf.h"
#include "session/number_format.h"
#include "session/session_model.h"
#include "settings/app_texts.h"
#include "targets/catalogue.h"
#include "ui/notification_model.h"
#include "ui/shooting/shot_list_model.h"

namespace tavik {

namespace {

// "16.12.2026 14:05" in Russian, "12/16/26 2:05 PM" in English: the language's short form.
QString whenText(const QDateTime& when, const AppTexts& texts) {
    return QLocale(texts.localeCode()).toString(when.toLocalTime(), QLocale::ShortFormat);
}

// Number first, then name, either of which may be missing: number 7 without a name gives "7". With
// neither the text is empty, and subtitleOf() then leaves the shooter out.
QString shooterText(const JournalEntry& entry) {
    QStringList parts;
    if (entry.shooterNumber) {
        parts << QString::number(*entry.shooterNumber);
    }
    if (entry.shooterName && !entry.shooterName->isEmpty()) {
        parts << *entry.shooterName;
    }
    return parts.join(QLatin1Char(' '));
}

// After the date, the score, so that it shows when the line is cut: series and total (or
// shots), then the shooter and the device.
QString subtitleOf(const JournalEntry& entry) {
    QStringList parts;
    // Without match totals there is no score to show, so the line carries just the shot count,
    // such as "Shots: 12" in English.
    if (entry.matchTotals) {
        parts << QCoreApplication::translate("HistoryTexts", "Series: %1").arg(entry.seriesCount);
        parts << oneDecimalText(entry.matchTotals->decimalSum);
    } else {
        parts << QCoreApplication::translate("HistoryTexts", "Shots: %1").arg(entry.shotCount);
    }
    const QString shooter = shooterText(entry);
    if (!shooter.isEmpty()) {
        parts << shooter;
    }
    if (!entry.device.isEmpty()) {
        parts << entry.device;
    }
    return parts.join(QStringLiteral(" · "));
}

// The face's name in the interface language when the catalogue still has it.
QString faceText(const JournalEntry& entry, const TargetCatalogue& catalogue,
                 const AppTexts& texts) {
    for (const TargetRef& target : catalogue.targets()) {
        // The journal stores the face by name, so only an exact match finds it. Null entries of
        // the catalogue are skipped, and a face that is not found keeps its recorded name.
        if (target && target->name == entry.faceName) {
            return displayName(*target, texts.localeCode());
        }
    }
    return entry.faceName;
}

// The recorded session of an entry in its file.
std::optional<RecordedSession> sessionOf(const JournalFile& file, const JournalEntry& entry) {
    for (const RecordedSession& session : file.sessions) {
        // A file can hold several sessions, so the start time, to the millisecond, tells them
        // apart. The comparison is of moments, whatever the time zone; the first match wins.
        if (QDateTime::fromMSecsSinceEpoch(session.start.startedAt) == entry.startedAt) {
            return session;
        }
    }
    return std::nullopt;
}

// A name for a file: letters, digits, spaces and a few marks; nothing that leaves the folder.
QString safeFileName(QString name) {
    for (QChar& c : name) {
        // A name like "A/B: 10 m" becomes "A_B_ 10 m". Afterwards simplified() trims the ends and
        // joins runs of spaces into one.
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
              c == QLatin1Char('_') || c == QLatin1Char('.'))) {
            c = QLatin1Char('_');
        }
    }
    return name.simplified();
}

}  // namespace

// ---- One recorded session ----

RecordedSessionModel::RecordedSessionModel(SessionState state, const AppTexts& texts, QString title,
                                           QString subtitle, QObject* parent)
    : QObject(parent),
      m_state(std::move(state)),
      m_title(std::move(title)),
      m_subtitle(std::move(subtitle)) {
    ShootingCommands commands;
    // Read-only: a tap on a row moves the focus here and changes nothing recorded.
    commands.session = [this](const SessionHolderEvent& event) {
        // Every other event from the list is dropped here, which is what keeps the recorded
        // session unchanged.
        if (const auto* select = std::get_if<SelectShot>(&event)) {
            m_state.session = selectShot(m_state.session, select->shot);
            m_list->setSessionState(m_state);
        }
    };
    m_list = std::make_unique<ShotListModel>(texts, std::move(commands));
    // The unique_ptr deletes the list, so the QML engine must not.
    QQmlEngine::setObjectOwnership(m_list.get(), QQmlEngine::CppOwnership);
    m_list->setSessionState(m_state);
}

// Defined here because the header only declares ShotListModel, and the unique_ptr needs the full
// type to delete it.
RecordedSessionModel::~RecordedSessionModel() = default;

// ---- History ----

HistoryModel::HistoryModel(std::optional<QString> folder, const TargetCatalogue& catalogue,
                           const AppTexts& texts, NotificationModel& notifications,
                           Services services, QObject* parent)
    : QObject(parent),
      m_folder(std::move(folder)),
      m_catalogue(catalogue),
      m_texts(texts),
      m_notifications(notifications),
      m_services(std::move(services)) {
    // A new language needs no new reading of the folder: changed() makes QML fetch the texts
    // again, and they are built in the current language. The catalogue, texts and notifications
    // are held by reference and must outlive this object.
    connect(&texts, &AppTexts::languageChanged, this, &HistoryModel::changed);
    refresh();
}

QString HistoryModel::title() const {
    return QCoreApplication::translate("HistoryTexts", "Results");
}

QString HistoryModel::emptyText() const {
    // No folder at all means that nothing is recorded, which is a different message from a folder
    // without sessions.
    return m_folder ? QCoreApplication::translate("HistoryTexts", "No sessions recorded yet")
                    : QCoreApplication::translate("HistoryTexts", "Sessions are not recorded");
}

QVariantList HistoryModel::entries() const {
    QVariantList entries;
    for (const JournalEntry& entry : m_entries) {
        entries.append(QVariantMap{
            {QStringLiteral("title"), faceText(entry, m_catalogue, m_texts)},
            {QStringLiteral("subtitle"),
             whenText(entry.startedAt, m_texts) + QStringLiteral(" · ") + subtitleOf(entry)},
            {QStringLiteral("edited"), entry.edited},
            {QStringLiteral("editedText"),
             entry.edited ? QCoreApplication::translate("HistoryTexts", "Edited") : QString()},
        });
    }
    return entries;
}

void HistoryModel::refresh() {
    // Replaces the whole vector, so pointers from entryAt() are no longer valid after this and an
    // index may mean another session.
    m_entries = m_folder ? listJournal(*m_folder) : std::vector<JournalEntry>{};
    Q_EMIT changed();
}

// Null for an index outside the list, including -1, so callers check the pointer instead of the
// range. The pointer lasts until the next refresh().
const JournalEntry* HistoryModel::entryAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        return nullptr;
    }
    return &m_entries[static_cast<std::size_t>(index)];
}

RecordedSessionModel* HistoryModel::open(int index, QObject* owner) {
    const JournalEntry* entry = entryAt(index);
    if (!entry) {
        return nullptr;
    }
    const JournalFile file = readJournalFile(entry->path);
    const auto recorded = sessionOf(file, *entry);
    if (!recorded) {
        return nullptr;
    }
    auto state = rebuildSession(*recorded, m_catalogue);
    // The session was read, but it cannot be rebuilt without its face, so the user is told why
    // nothing opens.
    if (!state) {
        reportFailure(QCoreApplication::translate("HistoryTexts",
                                                  "The face of this session is no longer known"));
        return nullptr;
    }
    // The index passed entryAt() above and the list has not changed since, so at() stays in range.
    // The texts are copied into the model and keep the language they were opened in.
    const QVariantMap shown = entries().at(index).toMap();
    auto* model = new RecordedSessionModel(
        std::move(*state), m_texts, shown.value(QStringLiteral("title")).toString(),
        shown.value(QStringLiteral("subtitle")).toString(), owner);
    // The owner deletes the model as its parent; without this call the QML engine could claim an
    // object returned from an invokable when it has no parent.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

bool HistoryModel::canRemove(int index) const {
    const JournalEntry* entry = entryAt(index);
    // Compares files, not sessions: every entry in the file being written is kept from deletion.
    // Without the service no file counts as current.
    return entry && !(m_services.currentFile && m_services.currentFile() == entry->path);
}

bool HistoryModel::remove(int index) {
    const JournalEntry* entry = entryAt(index);
    if (!entry || !canRemove(index)) {
        return false;
    }
    // The whole file goes, together with any other session it holds.
    const bool removed = deleteJournalFile(entry->path);
    if (!removed) {
        reportFailure(QCoreApplication::translate("HistoryTexts", "The file could not be deleted"));
    }
    // Read again even after a failure, so that the list matches the folder. From here on the entry
    // pointer must not be used.
    refresh();
    return removed;
}

QUrl HistoryModel::suggestedFile(int index, const QString& suffix) const {
    const JournalEntry* entry = entryAt(index);
    const QString folder = m_services.documentsFolder ? m_services.documentsFolder() : QString();
    // The time is written as 14-05 because safeFileName() would turn a colon into an underscore.
    // The face keeps its recorded name here, not the translated one, and an index outside the list
    // gives "session".
    const QString base = entry ? safeFileName(entry->startedAt.toLocalTime().toString(
                                                  QStringLiteral("yyyy-MM-dd HH-mm")) +
                                              QLatin1Char(' ') + entry->faceName)
                               : QStringLiteral("session");
    const QString name = base + QLatin1Char('.') + safeFileName(suffix);
    // Without a documents folder the URL holds the bare name.
    return QUrl::fromLocalFile(folder.isEmpty() ? name : QDir(folder).filePath(name));
}

QUrl HistoryModel::suggestedFolder() const {
    const QString folder = m_services.documentsFolder ? m_services.documentsFolder() : QString();
    return folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder);
}

bool HistoryModel::exportPdf(int index, const QUrl& file) {
    return exportEntry(index, file, [](const ResultSheet& sheet, const QString& path) {
        saveResultSheetPdf(sheet, path);
    });
}

bool HistoryModel::exportCsv(int index, const QUrl& file) {
    return exportEntry(index, file, [](const ResultSheet& sheet, const QString& path) {
        saveSessionCsv(sheet.state.session, path);
    });
}

// Both exports come through here and differ only in `write`. The result is true only when `write`
// returns normally; an exception other than ExportFailure passes on to the caller.
bool HistoryModel::exportEntry(
    int index, const QUrl& file,
    const std::function<void(const ResultSheet&, const QString&)>& write) {
    const JournalEntry* entry = entryAt(index);
    // Empty when the URL is not a local file, so such a target is refused before anything is read.
    const QString path = file.toLocalFile();
    if (!entry || path.isEmpty()) {
        return false;
    }
    const JournalFile journal = readJournalFile(entry->path);
    const auto recorded = sessionOf(journal, *entry);
    // One check below covers both cases: the session is not in the file, or no sheet can be made
    // from it.
    auto sheet = recorded ? resultSheetOf(journal, *recorded, m_catalogue) : std::nullopt;
    if (!sheet) {
        reportFailure(QCoreApplication::translate("HistoryTexts", "The session could not be read"));
        return false;
    }
    // Has to be set before `write`, which gets the language only through the sheet.
    sheet->localeCode = m_texts.localeCode();
    try {
        write(*sheet, path);
    } catch (const ExportFailure& failure) {
        reportFailure(failure.text());
        return false;
    }
    reportSaved(path);
    return true;
}

void HistoryModel::reportSaved(const QString& path) {
    qCInfo(lcUi).noquote() << "Session exported to" << path;
    m_notifications.remove();
    m_notifications.show(QCoreApplication::translate("LogExport", "File Saved As: ") + path,
                         QCoreApplication::translate("LogExport", "Show"),
                         [show = m_services.showFile, path] {
                             if (show) {
                                 show(path);
                             }
                         });
}

void HistoryModel::reportFailure(const QString& reason) {
    qCWarning(lcUi).noquote() << "Results:" << reason;
    m_notifications.remove();
    m_notifications.show(QCoreApplication::translate("LogExport", "Error") + QStringLiteral(": ") +
                         reason);
}

}  // namespace tavik
