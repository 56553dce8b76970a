/*
 * Feeds the recorded sessions to the interface as a list and carries out what a row offers:
 * opening, deleting, exporting and following progress. File work runs in coroutines that call
 * begin(), await RecordedSessions and, if the model still exists, call end() and report by signal
 * or notification. Row numbers become entries through entryAt(), and the coroutines hold copies,
 * because m_entries can change while they wait. A reread list is merged by apply(), which relies
 * on both lists being in sortsBefore() order. An opened session becomes a RecordedSessionModel
 * parented to the object the caller names.
 */
#include "ui/results/recorded_sessions_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QQmlEngine>

#include "core/logging.h"
#include "session/number_format.h"
#include "session/session_model.h"
#include "settings/app_texts.h"
#include "targets/catalogue.h"
#include "ui/notification_model.h"
#include "ui/results/session_progress_model.h"
#include "ui/shooting/shot_list_model.h"

namespace tavik {

namespace {

// "16.12.2026 14:05" in Russian, "12/16/26 2:05 PM" in English: the language's short form.
QString whenText(const QDateTime& when, const AppTexts& texts) {
    return QLocale(texts.localeCode()).toString(when.toLocalTime(), QLocale::ShortFormat);
}

// Joins whichever of number and name are present: number 7 without a name gives "7". With neither
// the result is empty, and subtitleOf() then leaves the part out.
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

QString problemText(const JournalEntry& entry) {
    switch (entry.problem) {
        case JournalProblem::cannotRead:
            return QCoreApplication::translate("RecordedSessionTexts", "Cannot be read: %1")
                .arg(entry.problemDetail);
        case JournalProblem::tooLarge:
            return QCoreApplication::translate("RecordedSessionTexts",
                                               "Too large to be a recorded session");
        case JournalProblem::notAFile:
            return QCoreApplication::translate("RecordedSessionTexts", "Not a file");
        case JournalProblem::noSession:
            return QCoreApplication::translate("RecordedSessionTexts", "Holds no recorded session");
        // A readable entry has no problem to describe and falls through to the empty string below.
        case JournalProblem::none:
            break;
    }
    return {};
}

// A name for a file: letters, digits, spaces and a few marks; nothing that leaves the folder.
QString safeFileName(QString name) {
    // Each UTF-16 unit is judged by itself, so a slash, a colon or a tab turns into one
    // underscore: "A/B" becomes "A_B".
    for (QChar& c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
              c == QLatin1Char('_') || c == QLatin1Char('.'))) {
            c = QLatin1Char('_');
        }
    }
    // Trims the ends and folds runs of spaces into one, so a name built with an empty last part
    // does not end in a space.
    return name.simplified();
}

// The list's order: newest first, as listJournal sorts.
bool sortsBefore(const JournalEntry& a, const JournalEntry& b) {
    if (a.startedAt != b.startedAt) {
        return a.startedAt > b.startedAt;
    }
    return a.path != b.path ? a.path > b.path : a.session > b.session;
}

// The identity of a row: the same three fields that sortsBefore() compares, so two entries are
// either the same row or one sorts before the other. Other fields may differ; apply() then updates
// the row in place instead of replacing it.
bool sameRow(const JournalEntry& a, const JournalEntry& b) {
    return a.path == b.path && a.session == b.session && a.startedAt == b.startedAt;
}

}  // namespace

// ---- One recorded session ----

RecordedSessionModel::RecordedSessionModel(SessionState state, JournalEntry entry,
                                           const AppTexts& texts, QString title, QString subtitle,
                                           int row, QObject* parent)
    : QObject(parent),
      m_state(std::move(state)),
      m_entry(std::move(entry)),
      m_title(std::move(title)),
      m_subtitle(std::move(subtitle)),
      m_row(row) {
    ShootingCommands commands;
    // Read-only: a tap on a row moves the focus here and changes nothing recorded.
    commands.session = [this](const SessionHolderEvent& event) {
        // Other events are dropped here, which is what keeps the recorded session unchanged. The
        // new focus goes into m_state first and is then handed to the list, so state() and the
        // list agree.
        if (const auto* select = std::get_if<SelectShot>(&event)) {
            m_state.session = selectShot(m_state.session, select->shot);
            m_list->setSessionState(m_state);
        }
    };
    // The commands capture this object, which owns the list, so the capture stays valid as long as
    // the list can use it.
    m_list = std::make_unique<ShotListModel>(texts, std::move(commands));
    // The unique_ptr deletes the list; without this the QML engine could claim an object that has
    // no parent and delete it a second time.
    QQmlEngine::setObjectOwnership(m_list.get(), QQmlEngine::CppOwnership);
    m_list->setSessionState(m_state);
}

// Defined here, where ShotListModel is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
RecordedSessionModel::~RecordedSessionModel() = default;

bool RecordedSessionModel::pressDelete() {
    // Once asked, each further press returns true; nothing in this class takes the question back.
    // The signal is sent only for the first press.
    if (m_confirmingDelete) {
        return true;
    }
    m_confirmingDelete = true;
    Q_EMIT confirmingDeleteChanged();
    return false;
}

// ---- The list ----

RecordedSessionsModel::RecordedSessionsModel(RecordedSessions* service,
                                             const TargetCatalogue& catalogue,
                                             const AppTexts& texts,
                                             NotificationModel& notifications, Services services,
                                             QObject* parent)
    : QAbstractListModel(parent),
      m_service(service),
      m_catalogue(catalogue),
      m_texts(texts),
      m_notifications(notifications),
      m_services(std::move(services)) {
    // Titles, subtitles and marks are translated when they are read, so a language change only has
    // to make the views read again. Each group of properties has its own signal, and dataChanged
    // without roles covers all roles of the rows. With no rows there is no valid index to name,
    // hence the check.
    connect(&texts, &AppTexts::languageChanged, this, [this] {
        Q_EMIT textsChanged();
        Q_EMIT busyChanged();
        if (!m_entries.empty()) {
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        }
    });
    // The coroutine runs at once up to its first wait, so busy can already be true when the
    // constructor returns. The signals sent until then reach no outside listener; a view has to
    // read the properties for its starting values.
    refresh();
}

RecordedSessionsModel::~RecordedSessionsModel() = default;

int RecordedSessionsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant RecordedSessionsModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1 and ends here as well, giving an empty value.
    const JournalEntry* entry = entryAt(index.row());
    if (!entry) {
        return {};
    }
    switch (role) {
        case TitleRole:
            return titleOf(*entry);
        case SubtitleRole:
            return subtitleOf(*entry);
        case MarkRole:
            return markOf(*entry);
        case ReadableRole:
            return entry->readable();
        default:
            return {};
    }
}

QHash<int, QByteArray> RecordedSessionsModel::roleNames() const {
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {MarkRole, "mark"},
            {ReadableRole, "readable"}};
}

QString RecordedSessionsModel::title() const {
    return QCoreApplication::translate("RecordedSessionTexts", "Recorded Sessions");
}

QString RecordedSessionsModel::emptyText() const {
    // A missing service is told apart from an empty journal. While the first reading is under way
    // the text stays empty, so that the list does not claim to have no sessions too early.
    if (!m_service) {
        return QCoreApplication::translate("RecordedSessionTexts", "Sessions are not recorded");
    }
    return m_listed
               ? QCoreApplication::translate("RecordedSessionTexts", "No sessions recorded yet")
               : QString();
}

QString RecordedSessionsModel::busyText() const {
    // m_work keeps its last value after the work ends, so the count decides first whether there is
    // anything to say.
    if (!busy()) {
        return {};
    }
    switch (m_work) {
        case Work::listing:
            return QCoreApplication::translate("RecordedSessionTexts",
                                               "Reading the recorded sessions…");
        case Work::opening:
            return QCoreApplication::translate("RecordedSessionTexts", "Opening the session…");
        case Work::deleting:
            return QCoreApplication::translate("RecordedSessionTexts", "Deleting…");
        case Work::exporting:
            return QCoreApplication::translate("RecordedSessionTexts", "Exporting…");
    }
    return {};
}

QString RecordedSessionsModel::titleOf(const JournalEntry& entry) const {
    // An unreadable file is shown by its file name, without its folder.
    if (!entry.readable()) {
        return QFileInfo(entry.path).fileName();
    }
    // The face's name in the interface language when the catalogue still has it.
    for (const TargetRef& target : m_catalogue.targets()) {
        if (target && target->name == entry.faceName) {
            return displayName(*target, m_texts.localeCode());
        }
    }
    return entry.faceName;
}

// After the date, the score, so that it shows when the line is cut: series and total (or
// shots), then the shooter and the device.
QString RecordedSessionsModel::subtitleOf(const JournalEntry& entry) const {
    // With match totals the line reads date · "Series: 6" · total · shooter · device; without them
    // "Shots: 24" takes the place of series and total. Empty parts are left out, so no separator
    // stands alone.
    QStringList parts{whenText(entry.startedAt, m_texts)};
    // For an unreadable file the reason takes the place of all the score and shooter parts.
    if (!entry.readable()) {
        parts << problemText(entry);
        return parts.join(QStringLiteral(" · "));
    }
    if (entry.matchTotals) {
        parts << QCoreApplication::translate("RecordedSessionTexts", "Series: %1")
                     .arg(entry.seriesCount);
        parts << oneDecimalText(entry.matchTotals->decimalSum);
    } else {
        parts << QCoreApplication::translate("RecordedSessionTexts", "Shots: %1")
                     .arg(entry.shotCount);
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

// A row shows one mark, and the order of the checks ranks them: an edited session that also lacks
// an end shows "Edited", not "Ended early".
QString RecordedSessionsModel::markOf(const JournalEntry& entry) const {
    if (!entry.readable()) {
        return QCoreApplication::translate("RecordedSessionTexts", "Unreadable");
    }
    if (entry.edited) {
        return QCoreApplication::translate("RecordedSessionTexts", "Edited");
    }
    // The session being shot has no end yet; any other without one was cut short.
    const bool live = m_services.currentFile && m_services.currentFile() == entry.path;
    // Live is decided by file, not by session: an entry without an end in the file being written
    // gets no mark. When no currentFile function was given, nothing counts as live.
    if (!entry.ended && !live) {
        return QCoreApplication::translate("RecordedSessionTexts", "Ended early");
    }
    return {};
}

// The pointer leads into m_entries and is valid only until rows are inserted or removed. Use it at
// once; copy the entry before any wait.
const JournalEntry* RecordedSessionsModel::entryAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) {
        return nullptr;
    }
    return &m_entries[static_cast<std::size_t>(row)];
}

// Pairs with one end(). The count lets pieces of work overlap: a refresh during an export takes it
// from 1 to 2, and the first end() leaves 1, so busy stays true. The text follows the work begun
// last.
void RecordedSessionsModel::begin(Work work) {
    m_work = work;
    ++m_busy;
    Q_EMIT busyChanged();
}

// Called on every path where the model outlived the wait. idle follows each piece of work, even
// while another is still running.
void RecordedSessionsModel::end() {
    --m_busy;
    Q_EMIT busyChanged();
    Q_EMIT idle();
}

void RecordedSessionsModel::refresh() {
    if (m_service) {
        doRefresh();
    } else if (!m_listed) {
        // Without a service there is nothing to read, so the list counts as listed straight away,
        // and the signal is sent only the first time.
        m_listed = true;
        Q_EMIT listedChanged();
    }
}

QCoro::Task<void> RecordedSessionsModel::doRefresh() {
    // The model can be destroyed while the coroutine waits. The guard turns null then, and no
    // member may be touched after the wait until it has been checked.
    const QPointer<RecordedSessionsModel> self(this);
    begin(Work::listing);
    std::vector<JournalEntry> entries = co_await m_service->list();
    if (!self) {
        co_return;
    }
    // The rows come in before m_listed is set; the other way round, "No sessions recorded yet"
    // could appear for a moment above a list that is about to fill.
    apply(std::move(entries));
    if (!m_listed) {
        m_listed = true;
        Q_EMIT listedChanged();
        // emptyText depends on m_listed but is announced through textsChanged, so the first
        // listing has to send that too.
        Q_EMIT textsChanged();
    }
    end();
}

void RecordedSessionsModel::apply(std::vector<JournalEntry> entries) {
    // Both lists are in the same order: one walk removes, inserts and updates in place, so
    // the view keeps its position.
    std::size_t row = 0;
    std::size_t next = 0;
    // Say the rows are A (10:00) and C (8:00), and the new list is B (9:00) and C. B does not sort
    // before A, so A is removed; B sorts before C, so it is inserted at row 0; then C meets C and
    // stays. The walk ends when both lists are used up.
    while (row < m_entries.size() || next < entries.size()) {
        const int at = static_cast<int>(row);
        if (next == entries.size() ||
            (row < m_entries.size() && !sameRow(m_entries[row], entries[next]) &&
             !sortsBefore(entries[next], m_entries[row]))) {
            // The view must be told before the vector changes and again after. Neither counter
            // moves: the next old row has slid into this position and is compared with the same
            // new entry.
            beginRemoveRows({}, at, at);
            m_entries.erase(m_entries.begin() + at);
            endRemoveRows();
            continue;
        }
        // Reached when the old rows have run out or the new entry belongs before the current one.
        // Both counters then advance, past the inserted entry and back to the old row that it
        // pushed down.
        if (row == m_entries.size() || !sameRow(m_entries[row], entries[next])) {
            beginInsertRows({}, at, at);
            m_entries.insert(m_entries.begin() + at, std::move(entries[next]));
            endInsertRows();
        } else if (!(m_entries[row] == entries[next])) {
            // The same session with other contents, for example since edited: only this row is
            // redrawn, and an unchanged row sends nothing.
            m_entries[row] = std::move(entries[next]);
            Q_EMIT dataChanged(index(at), index(at));
        }
        ++row;
        ++next;
    }
}

void RecordedSessionsModel::open(int row, QObject* owner) {
    const JournalEntry* entry = entryAt(row);
    if (!entry || !m_service) {
        return;
    }
    // The problem is already known from the listing, so the user gets the reason without another
    // attempt to read the file.
    if (!entry->readable()) {
        reportFailure(problemText(*entry));
        return;
    }
    // The entry is copied into the coroutine, since a refresh during the reading may move or
    // remove the row it came from.
    doOpen(*entry, row, owner);
}

QCoro::Task<void> RecordedSessionsModel::doOpen(JournalEntry entry, int row,
                                                QPointer<QObject> owner) {
    const QPointer<RecordedSessionsModel> self(this);
    begin(Work::opening);
    RecordedSessions::Opened read = co_await m_service->open(entry);
    if (!self) {
        co_return;
    }
    // The busy state ends before the outcome is told, so whoever receives opened or sees the
    // notification no longer finds this work counted.
    end();
    if (!read.session) {
        reportFailure(
            read.failure == OpenFailure::faceUnknown
                ? QCoreApplication::translate("RecordedSessionTexts",
                                              "The face of this session is no longer known")
                : QCoreApplication::translate("RecordedSessionTexts",
                                              "The session could not be read"));
        // The file vanished after the listing, so the list is read again to drop its row.
        if (read.failure == OpenFailure::gone) {
            refresh();
        }
        co_return;
    }
    // The owner was destroyed during the reading, or none was given: without a parent nothing
    // would delete the model, so none is made.
    if (!owner) {
        co_return;
    }
    // The entry is passed as a copy, not moved: titleOf() and subtitleOf() read it in the same
    // call, and the order in which arguments are evaluated is not fixed. Title and subtitle keep
    // the language of this moment.
    auto* model = new RecordedSessionModel(std::move(read.session->state), entry, m_texts,
                                           titleOf(entry), subtitleOf(entry), row, owner);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    Q_EMIT opened(model);
}

// Needs an existing row, a service and a file other than the one being written. Readability plays
// no part, so an unreadable file can be deleted as well.
bool RecordedSessionsModel::canRemove(int row) const {
    const JournalEntry* entry = entryAt(row);
    return entry && m_service &&
           !(m_services.currentFile && m_services.currentFile() == entry->path);
}

void RecordedSessionsModel::remove(int row) {
    const JournalEntry* entry = entryAt(row);
    // Asked again here because recording may have started since the button was shown. A refusal is
    // answered by the signal alone, without a notification.
    if (!entry || !canRemove(row)) {
        Q_EMIT removed(false);
        return;
    }
    // The parameter is taken by value, so the path outlives the row it was read from, which is
    // erased while it is still being compared.
    doRemove(entry->path);
}

QCoro::Task<void> RecordedSessionsModel::doRemove(QString path) {
    const QPointer<RecordedSessionsModel> self(this);
    begin(Work::deleting);
    const std::optional<QString> failure = co_await m_service->remove(path);
    if (!self) {
        co_return;
    }
    end();
    // An empty optional means success; otherwise it holds the reason shown to the user, and the
    // rows stay.
    if (failure) {
        reportFailure(
            QCoreApplication::translate("RecordedSessionTexts", "The file could not be deleted: %1")
                .arg(*failure));
        Q_EMIT removed(false);
        co_return;
    }
    // The file's rows leave the list where they are; the others stay put.
    for (int at = rowCount() - 1; at >= 0; --at) {
        // One file can hold several sessions, so each row with this path goes. Walking from the
        // end keeps the lower row numbers valid: with rows 1 and 3 to remove, 3 goes first and 1
        // is still row 1.
        if (m_entries[static_cast<std::size_t>(at)].path == path) {
            beginRemoveRows({}, at, at);
            m_entries.erase(m_entries.begin() + at);
            endRemoveRows();
        }
    }
    Q_EMIT removed(true);
}

QUrl RecordedSessionsModel::suggestedFile(int row, const QString& suffix) const {
    const JournalEntry* entry = entryAt(row);
    const QString folder = m_services.documentsFolder ? m_services.documentsFolder() : QString();
    // A start at 14:05 on 16 December 2026 gives "2026-12-16 14-05" and the face name, in local
    // time; the hyphen in the time avoids a colon. A row that does not exist gives "session".
    const QString base = entry ? safeFileName(entry->startedAt.toLocalTime().toString(
                                                  QStringLiteral("yyyy-MM-dd HH-mm")) +
                                              QLatin1Char(' ') + entry->faceName)
                               : QStringLiteral("session");
    // The suffix is filtered on its own, so a slash in it cannot add a folder to the path.
    const QString name = base + QLatin1Char('.') + safeFileName(suffix);
    return QUrl::fromLocalFile(folder.isEmpty() ? name : QDir(folder).filePath(name));
}

QUrl RecordedSessionsModel::suggestedFolder() const {
    const QString folder = m_services.documentsFolder ? m_services.documentsFolder() : QString();
    return folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder);
}

void RecordedSessionsModel::exportPdf(int row, const QUrl& file) {
    const JournalEntry* entry = entryAt(row);
    // A URL that is not a local file gives an empty path, and the call then does nothing.
    if (entry && m_service && !file.toLocalFile().isEmpty()) {
        doExport(*entry, file.toLocalFile(), RecordedSessions::ExportKind::pdf);
    }
}

void RecordedSessionsModel::exportCsv(int row, const QUrl& file) {
    const JournalEntry* entry = entryAt(row);
    if (entry && m_service && !file.toLocalFile().isEmpty()) {
        doExport(*entry, file.toLocalFile(), RecordedSessions::ExportKind::csv);
    }
}

QCoro::Task<void> RecordedSessionsModel::doExport(JournalEntry entry, QString path,
                                                  RecordedSessions::ExportKind kind) {
    const QPointer<RecordedSessionsModel> self(this);
    begin(Work::exporting);
    // Named: GCC 12 destroys a temporary made inside a co_await expression twice.
    SightClickValues clickValues =
        m_services.clickValues ? m_services.clickValues() : SightClickValues{};
    // The path is not moved, since reportSaved() needs it after the wait. The entry is no longer
    // used here and can be given away.
    const RecordedSessions::Exported exported = co_await m_service->exportSession(
        std::move(entry), path, kind, m_texts.localeCode(), std::move(clickValues));
    if (!self) {
        co_return;
    }
    end();
    // An unreadable session is checked first and has a fixed text; a failed write brings its own
    // reason.
    if (exported.unreadable) {
        reportFailure(
            QCoreApplication::translate("RecordedSessionTexts", "The session could not be read"));
    } else if (!exported.saved) {
        reportFailure(exported.reason);
    } else {
        reportSaved(path);
    }
}

SessionProgressModel* RecordedSessionsModel::newProgress(RecordedSessionModel* session,
                                                         QObject* owner) {
    // The new model is deleted only by its owner, so without one it is not created.
    if (!session || !owner) {
        return nullptr;
    }
    const JournalEntry& entry = session->entry();
    const TargetRef& face = session->state().session.target;
    // If the opened session has no face object, the name in the journal entry is used with an
    // empty uuid.
    ProgressFace followed{face ? face->uuid : QString(), face ? face->name : entry.faceName};
    // m_service may be null here; the progress model then counts as loaded and says that sessions
    // are not recorded.
    auto* model = new SessionProgressModel(m_service, std::move(followed), titleOf(entry),
                                           entry.path, entry.session, m_texts, owner);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

void RecordedSessionsModel::reportSaved(const QString& path) {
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

void RecordedSessionsModel::reportFailure(const QString& reason) {
    qCWarning(lcUi).noquote() << "Recorded sessions:" << reason;
    m_notifications.remove();
    m_notifications.show(QCoreApplication::translate("LogExport", "Error") + QStringLiteral(": ") +
                         reason);
}

}  // namespace tavik
