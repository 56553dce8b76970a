#pragma once

#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "results/journal_store.h"
#include "results/recorded_sessions.h"
#include "session/session_types.h"

namespace tavik {

class AppTexts;
class NotificationModel;
class SessionProgressModel;
class ShotListModel;
class TargetCatalogue;

// One recorded session opened from the list: read-only in the shot list of the shooting
// screen (a tap moves the focus within it, nothing else changes).
class RecordedSessionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Recorded sessions come from their list")
    Q_MOC_INCLUDE("ui/shooting/shot_list_model.h")

    Q_PROPERTY(tavik::ShotListModel* list READ list CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    // The row of the list it was opened from.
    Q_PROPERTY(int row READ row CONSTANT)
    // "Delete" was pressed once: the button asks before a second press deletes.
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY confirmingDeleteChanged)

public:
    RecordedSessionModel(SessionState state, JournalEntry entry, const AppTexts& texts,
                         QString title, QString subtitle, int row, QObject* parent = nullptr);
    ~RecordedSessionModel() override;

    [[nodiscard]] ShotListModel* list() const { return m_list.get(); }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString subtitle() const { return m_subtitle; }
    [[nodiscard]] int row() const { return m_row; }
    [[nodiscard]] const SessionState& state() const { return m_state; }
    [[nodiscard]] const JournalEntry& entry() const { return m_entry; }
    [[nodiscard]] bool confirmingDelete() const { return m_confirmingDelete; }

    // A press on "Delete": the first asks (false), the second confirms (true: delete now).
    Q_INVOKABLE bool pressDelete();

Q_SIGNALS:
    void confirmingDeleteChanged();

private:
    SessionState m_state;
    JournalEntry m_entry;
    std::unique_ptr<ShotListModel> m_list;
    QString m_title;
    QString m_subtitle;
    int m_row = -1;
    bool m_confirmingDelete = false;
};

// The list of recorded sessions, newest first, with their opening, deletion and export. The
// files are read and written off the user-interface thread (RecordedSessions); while that
// work lasts, `busy` is true and `busyText` says what is being done.
class RecordedSessionsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The recorded sessions come from the application object")
    Q_MOC_INCLUDE("ui/results/session_progress_model.h")

    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY busyChanged)
    // The list has been read at least once (before that, "empty" means nothing yet).
    Q_PROPERTY(bool listed READ listed NOTIFY listedChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        // "Edited", "Ended early", "Unreadable" or empty.
        MarkRole,
        ReadableRole,
    };

    struct Services {
        std::function<void(const QString&)> showFile;
        std::function<QString()> documentsFolder;
        // The journal file being written now, which cannot be deleted.
        std::function<QString()> currentFile;
        // The click values kept for the sights, for the printed sheets' sight correction; none
        // without it.
        std::function<SightClickValues()> clickValues = {};
    };

    // service is null when the journal is off; then the list stays empty.
    RecordedSessionsModel(RecordedSessions* service, const TargetCatalogue& catalogue,
                          const AppTexts& texts, NotificationModel& notifications,
                          Services services, QObject* parent = nullptr);
    ~RecordedSessionsModel() override;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] bool busy() const { return m_busy > 0; }
    [[nodiscard]] QString busyText() const;
    [[nodiscard]] bool listed() const { return m_listed; }
    [[nodiscard]] const std::vector<JournalEntry>& entries() const { return m_entries; }

    // Reads the journal folder again; rows that stay keep their place.
    Q_INVOKABLE void refresh();
    // Reads the session of a row; `opened` gives it (owned by owner), or a notification says
    // why it cannot be shown.
    Q_INVOKABLE void open(int row, QObject* owner);
    // Whether the row's file can be deleted: a readable session not being recorded now.
    Q_INVOKABLE bool canRemove(int row) const;
    // Deletes the row's file; `removed` says whether it went (its rows leave the list).
    Q_INVOKABLE void remove(int row);
    // Where the save dialog starts: the documents folder and a name from the date and face.
    Q_INVOKABLE QUrl suggestedFile(int row, const QString& suffix) const;
    Q_INVOKABLE QUrl suggestedFolder() const;
    // Writes the row's session as a PDF result sheet or a CSV of its shots, then says where
    // in a notification (with "Show") or why not.
    Q_INVOKABLE void exportPdf(int row, const QUrl& file);
    Q_INVOKABLE void exportCsv(int row, const QUrl& file);
    // The progress of the opened session's face across the recorded sessions, that session
    // chosen, for the progress sheet (owner) being opened; read at once, off this thread.
    Q_INVOKABLE tavik::SessionProgressModel* newProgress(tavik::RecordedSessionModel* session,
                                                         QObject* owner);

    // The row's title and subtitle as the list shows them.
    [[nodiscard]] QString titleOf(const JournalEntry& entry) const;
    [[nodiscard]] QString subtitleOf(const JournalEntry& entry) const;
    [[nodiscard]] QString markOf(const JournalEntry& entry) const;

Q_SIGNALS:
    void textsChanged();
    void busyChanged();
    void listedChanged();
    void opened(tavik::RecordedSessionModel* session);
    void removed(bool done);
    // A piece of work the model started has ended (for tests and measurements).
    void idle();

private:
    enum class Work { listing, opening, deleting, exporting };

    QCoro::Task<void> doRefresh();
    QCoro::Task<void> doOpen(JournalEntry entry, int row, QPointer<QObject> owner);
    QCoro::Task<void> doRemove(QString path);
    QCoro::Task<void> doExport(JournalEntry entry, QString path, RecordedSessions::ExportKind kind);
    // Replaces the rows by entries: rows that stay keep their place, the others are removed
    // or inserted where they belong.
    void apply(std::vector<JournalEntry> entries);
    void begin(Work work);
    void end();
    [[nodiscard]] const JournalEntry* entryAt(int row) const;
    void reportSaved(const QString& path);
    void reportFailure(const QString& reason);

    RecordedSessions* m_service;
    const TargetCatalogue& m_catalogue;
    const AppTexts& m_texts;
    NotificationModel& m_notifications;
    Services m_services;
    std::vector<JournalEntry> m_entries;
    int m_busy = 0;
    Work m_work = Work::listing;
    bool m_listed = false;
};

}  // namespace tavik
