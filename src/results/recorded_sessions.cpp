/*
 * Lists, opens, deletes and exports the sessions recorded as journal files in one folder, and
 * gathers a face's progress from them. Each request becomes a job on a pool of one thread and
 * comes back as a task, so the caller does not wait for the disk. The jobs share an index that is
 * created on first use and, like its connection, lives and dies on that thread. Failures come back
 * as values in the result or as an empty result with a log line.
 */
#include "results/recorded_sessions.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "core/background_work.h"
#include "results/csv_export.h"
#include "results/export_file.h"
#include "results/journal_index.h"
#include "results/result_sheet_pdf.h"
#include "results/results_log.h"
#include "targets/catalogue.h"

namespace tavik {

RecordedSessions::RecordedSessions(QString folder, const TargetCatalogue& catalogue)
    : m_folder(std::move(folder)), m_catalogue(catalogue) {
    // One thread that never ends while the service lives: the index's connection belongs to it,
    // and the work is done in the order it was asked for.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

RecordedSessions::~RecordedSessions() {
    // The index goes on its own thread, as its connection must.
    m_pool.start([this] { m_index.reset(); });
    // The jobs hold a bare this, so they must all have ended before the members are destroyed. The
    // reset was queued behind the work already asked for, which can therefore still use the index.
    m_pool.waitForDone();
}

// Call it only from a job on m_pool, as list(), progress(), remove() and exportSession() do: the
// first call creates the index on the calling thread, and with a single thread the unguarded check
// needs no lock.
JournalIndex& RecordedSessions::index() {
    if (!m_index) {
        m_index = std::make_unique<JournalIndex>(m_folder);
    }
    return *m_index;
}

QCoro::Task<std::vector<JournalEntry>> RecordedSessions::list() {
    return runInBackground(&m_pool, [this] {
        try {
            return listJournal(m_folder, &index());
        } catch (const std::exception& error) {
            // Nothing below throws on any file; this is a defect, told and survived.
            qCWarning(lcResults).noquote()
                << "Listing the recorded sessions failed:" << error.what();
            return std::vector<JournalEntry>{};
        }
    });
}

// The entry is moved into the job, which may run after the caller's own copy is gone. The file is
// read afresh, so a session that has disappeared since it was listed is reported as gone, while
// one whose state cannot be rebuilt with the catalogue is reported as faceUnknown.
QCoro::Task<RecordedSessions::Opened> RecordedSessions::open(JournalEntry entry) {
    return runInBackground(&m_pool, [this, entry = std::move(entry)] {
        Opened opened;
        if (!entry.readable()) {
            return opened;
        }
        const JournalFile file = readJournalFile(entry.path);
        const auto recorded = sessionOf(file, entry);
        if (!recorded) {
            opened.failure = OpenFailure::gone;
            return opened;
        }
        auto state = rebuildSession(*recorded, m_catalogue);
        if (!state) {
            opened.failure = OpenFailure::faceUnknown;
            return opened;
        }
        opened.session = OpenedSession{entry, std::move(*state)};
        return opened;
    });
}

// A failure gives a progress without points, which the caller cannot tell from a face that has no
// sessions; the reason is only in the log.
QCoro::Task<SessionProgress> RecordedSessions::progress(ProgressFace face) {
    return runInBackground(&m_pool, [this, face = std::move(face)] {
        try {
            return readProgress(m_folder, face, &index());
        } catch (const std::exception& error) {
            // As for the list: nothing below throws on any file.
            qCWarning(lcResults).noquote() << "Reading the progress failed:" << error.what();
            return SessionProgress{};
        }
    });
}

// Returns nothing on success and the system's reason on failure. The file goes first: if it cannot
// be removed, the index keeps its record of it. The index is asked by bare file name, not by the
// whole path.
QCoro::Task<std::optional<QString>> RecordedSessions::remove(QString path) {
    return runInBackground(&m_pool, [this, path]() -> std::optional<QString> {
        QFile file(path);
        if (!file.remove()) {
            return file.errorString();
        }
        index().remove(QFileInfo(path).fileName());
        return std::nullopt;
    });
}

QCoro::Task<RecordedSessions::Exported> RecordedSessions::exportSession(
    JournalEntry entry, QString path, ExportKind kind, QString localeCode,
    SightClickValues clickValues) {
    return runInBackground(&m_pool, [this, entry = std::move(entry), path, kind, localeCode,
                                     clickValues = std::move(clickValues)] {
        Exported exported;
        const JournalFile file = readJournalFile(entry.path);
        const auto recorded = sessionOf(file, entry);
        // Both kinds of export need the sheet, so a CSV too ends as unreadable when the session is
        // not found or no sheet can be made of it.
        auto sheet = recorded ? resultSheetOf(file, *recorded, m_catalogue) : std::nullopt;
        if (!sheet) {
            exported.unreadable = true;
            return exported;
        }
        sheet->localeCode = localeCode;
        if (const TargetRef& face = sheet->state.session.target) {
            sheet->sightClick = clickValueOf(clickValues, *face);
        }
        if (kind == ExportKind::pdf) {
            try {
                sheet->progress = readProgress(
                    m_folder, ProgressFace{recorded->start.targetUuid, recorded->start.faceName},
                    &index());
            } catch (const std::exception& error) {
                // The sheet goes without its progress page.
                qCWarning(lcResults).noquote() << "Reading the progress failed:" << error.what();
            }
            const auto& points = sheet->progress.points;
            // Path and session must both match. If the exported session is the third point,
            // progressPoint becomes 2; with no match it is -1, which paintProgressPlot() takes as
            // no mark.
            const auto own = std::find_if(points.begin(), points.end(), [&](const auto& point) {
                return point.path == entry.path && point.session == entry.session;
            });
            sheet->progressPoint =
                own == points.end() ? -1 : static_cast<int>(own - points.begin());
        }
        try {
            if (kind == ExportKind::csv) {
                saveSessionCsv(sheet->state.session, path);
            } else {
                saveResultSheetPdf(*sheet, path);
            }
            // Reached only when the save did not throw; after an ExportFailure, saved is left as
            // it was and reason carries the text.
            exported.saved = true;
        } catch (const ExportFailure& failure) {
            exported.reason = failure.text();
        }
        return exported;
    });
}

}  // namespace tavik
