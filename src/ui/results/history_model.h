#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "results/journal_store.h"
#include "results/result_sheet_pdf.h"
#include "session/session_types.h"

namespace tavik {

class AppTexts;
class NotificationModel;
class ShotListModel;
class TargetCatalogue;

// One recorded session opened from the history: read-only in the shot list of the shooting
// screen (a tap moves the focus within it, nothing else changes).
class RecordedSessionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Recorded sessions come from the history")
    Q_MOC_INCLUDE("ui/shooting/shot_list_model.h")

    Q_PROPERTY(tavik::ShotListModel* list READ list CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)

public:
    RecordedSessionModel(SessionState state, const AppTexts& texts, QString title, QString subtitle,
                         QObject* parent = nullptr);
    ~RecordedSessionModel() override;

    [[nodiscard]] ShotListModel* list() const { return m_list.get(); }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString subtitle() const { return m_subtitle; }
    [[nodiscard]] const SessionState& state() const { return m_state; }

private:
    SessionState m_state;
    std::unique_ptr<ShotListModel> m_list;
    QString m_title;
    QString m_subtitle;
};

// The history: the recorded sessions, newest first, with their opening, deletion and export.
class HistoryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The history comes from the application object")

    Q_PROPERTY(QString title READ title NOTIFY changed)
    // {title, subtitle, edited, editedText} per recorded session.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    struct Services {
        std::function<void(const QString&)> showFile;
        std::function<QString()> documentsFolder;
        // The journal file being written now, which cannot be deleted.
        std::function<QString()> currentFile;
    };

    HistoryModel(std::optional<QString> folder, const TargetCatalogue& catalogue,
                 const AppTexts& texts, NotificationModel& notifications, Services services,
                 QObject* parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QVariantList entries() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] const std::vector<JournalEntry>& journal() const { return m_entries; }

    // Reads the journal folder again.
    Q_INVOKABLE void refresh();
    // The session of an entry, owned by `owner`; null when it cannot be read or its face is
    // no longer in the catalogue.
    Q_INVOKABLE tavik::RecordedSessionModel* open(int index, QObject* owner);
    // Whether the entry's file can be deleted: not while its session is being recorded.
    Q_INVOKABLE bool canRemove(int index) const;
    // Deletes the entry's file; false when it could not be removed.
    Q_INVOKABLE bool remove(int index);
    // Where the save dialog starts: the documents folder and a name from the date and face.
    Q_INVOKABLE QUrl suggestedFile(int index, const QString& suffix) const;
    Q_INVOKABLE QUrl suggestedFolder() const;
    // Writes the entry's session as a PDF result sheet or a CSV of its shots, then says where
    // in a notification (with "Show") or why not.
    Q_INVOKABLE bool exportPdf(int index, const QUrl& file);
    Q_INVOKABLE bool exportCsv(int index, const QUrl& file);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] const JournalEntry* entryAt(int index) const;
    // Writes the entry's result sheet with `write`, which throws ExportFailure, and reports the
    // outcome.
    bool exportEntry(int index, const QUrl& file,
                     const std::function<void(const ResultSheet&, const QString&)>& write);
    void reportSaved(const QString& path);
    void reportFailure(const QString& reason);

    std::optional<QString> m_folder;
    const TargetCatalogue& m_catalogue;
    const AppTexts& m_texts;
    NotificationModel& m_notifications;
    Services m_services;
    std::vector<JournalEntry> m_entries;
};

}  // namespace tavik
