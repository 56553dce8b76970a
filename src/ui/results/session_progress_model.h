#pragma once

#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>
#include <QObject>
#include <QString>

#include "results/session_progress.h"

namespace tavik {

class AppTexts;
class RecordedSessions;

// The progress of one face across its recorded sessions, for the progress sheet: the points
// of the plot (the average of each session's match shots by date), the session chosen among
// them and its shots by ring. The sessions are read off the user-interface thread; while that
// lasts `busy` is true and `busyText` says so.
class SessionProgressModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The progress comes from a recorded session")

    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString faceName READ faceName CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY busyChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE select NOTIFY changed)
    // "No match shots recorded on this face yet" once read without a point; else empty.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // How many sessions of the face were left out for want of match shots; empty for none.
    Q_PROPERTY(QString omittedText READ omittedText NOTIFY changed)
    // The chosen session: its start and its average; then its match shots and inner tens.
    Q_PROPERTY(QString currentText READ currentText NOTIFY changed)
    Q_PROPERTY(QString ringsText READ ringsText NOTIFY changed)
    Q_PROPERTY(QString valueCaption READ valueCaption NOTIFY textsChanged)
    Q_PROPERTY(QString ringCaption READ ringCaption NOTIFY textsChanged)

public:
    // selected names the session to choose first (its file and place in it); the newest is
    // chosen when it has no point. service is null when the journal is off.
    SessionProgressModel(RecordedSessions* service, ProgressFace face, QString faceTitle,
                         QString selectedPath, int selectedSession, const AppTexts& texts,
                         QObject* parent = nullptr);
    ~SessionProgressModel() override;

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString faceName() const { return m_faceTitle; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString busyText() const;
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] int count() const { return static_cast<int>(m_progress.points.size()); }
    [[nodiscard]] int currentIndex() const { return m_current; }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QString omittedText() const;
    [[nodiscard]] QString currentText() const;
    [[nodiscard]] QString ringsText() const;
    [[nodiscard]] QString valueCaption() const;
    [[nodiscard]] QString ringCaption() const;

    [[nodiscard]] const SessionProgress& progress() const { return m_progress; }
    // The chosen session's point; null without one.
    [[nodiscard]] const ProgressPoint* current() const;
    // A date of the plot's axis in the language's short form.
    [[nodiscard]] QString dateText(std::int64_t msecsSinceEpoch) const;
    // An average as the plot and the texts write it: two decimals.
    [[nodiscard]] static QString averageText(double average);

    // Chooses the session at index (ignored outside the points).
    Q_INVOKABLE void select(int index);
    // The session before or after the chosen one (the keys Left and Right); the ends stay.
    Q_INVOKABLE void selectPrevious();
    Q_INVOKABLE void selectNext();

Q_SIGNALS:
    void textsChanged();
    void busyChanged();
    // The points or the chosen one changed: the plot and the bars repaint.
    void changed();

private:
    QCoro::Task<void> load();

    RecordedSessions* m_service;
    ProgressFace m_face;
    QString m_faceTitle;
    QString m_selectedPath;
    int m_selectedSession = 0;
    const AppTexts& m_texts;
    SessionProgress m_progress;
    int m_current = -1;
    bool m_busy = false;
    bool m_loaded = false;
};

}  // namespace tavik
