/*
 * Holds the progress of one face across recorded sessions and which of its points is chosen. The
 * constructor starts load(), which awaits the service, stores the points and picks the one
 * matching the given path and session. The charts and texts then read through current(), and
 * select() moves the choice. One changed signal covers both new data and a new choice.
 */
#include "ui/results/session_progress_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <algorithm>

#include "results/recorded_sessions.h"
#include "settings/app_texts.h"

namespace tavik {

SessionProgressModel::SessionProgressModel(RecordedSessions* service, ProgressFace face,
                                           QString faceTitle, QString selectedPath,
                                           int selectedSession, const AppTexts& texts,
                                           QObject* parent)
    : QObject(parent),
      m_service(service),
      m_face(std::move(face)),
      m_faceTitle(std::move(faceTitle)),
      m_selectedPath(std::move(selectedPath)),
      m_selectedSession(selectedSession),
      m_texts(texts) {
    // Texts are built when read, so a new language needs only the signals. changed is among them
    // because dates and counts are translated too.
    connect(&texts, &AppTexts::languageChanged, this, [this] {
        Q_EMIT textsChanged();
        Q_EMIT busyChanged();
        Q_EMIT changed();
    });
    if (m_service) {
        load();
    } else {
        // Without a service no reading will ever finish, so the model counts as loaded from the
        // start.
        m_loaded = true;
    }
}

SessionProgressModel::~SessionProgressModel() = default;

QCoro::Task<void> SessionProgressModel::load() {
    // The sheet may be closed during the reading and take the model with it; members are touched
    // again only after this guard is checked.
    const QPointer<SessionProgressModel> self(this);
    m_busy = true;
    Q_EMIT busyChanged();
    SessionProgress progress = co_await m_service->progress(m_face);
    if (!self) {
        co_return;
    }
    m_progress = std::move(progress);
    const auto& points = m_progress.points;
    const auto chosen = std::find_if(points.begin(), points.end(), [this](const ProgressPoint& p) {
        return p.path == m_selectedPath && p.session == m_selectedSession;
    });
    // If the chosen session is not among the points, for example because it has no match shots,
    // the last point is taken. With no points this gives -1, for which current() returns null.
    m_current = chosen != points.end() ? static_cast<int>(chosen - points.begin())
                                       : static_cast<int>(points.size()) - 1;
    m_loaded = true;
    // All state is settled before the first signal, so a listener never sees the new points with
    // the old busy flag.
    m_busy = false;
    Q_EMIT busyChanged();
    Q_EMIT changed();
}

QString SessionProgressModel::title() const {
    return QCoreApplication::translate("ProgressTexts", "Progress");
}

QString SessionProgressModel::busyText() const {
    return m_busy ? QCoreApplication::translate("RecordedSessionTexts",
                                                "Reading the recorded sessions…")
                  : QString();
}

QString SessionProgressModel::emptyText() const {
    if (!m_service) {
        return QCoreApplication::translate("RecordedSessionTexts", "Sessions are not recorded");
    }
    // Empty while loading, so the claim of no shots waits for the result.
    return m_loaded && m_progress.points.empty()
               ? QCoreApplication::translate("ProgressTexts",
                                             "No match shots recorded on this face yet")
               : QString();
}

QString SessionProgressModel::omittedText() const {
    // English has one plural form; the source picks it, the translation picks its own.
    const int n = m_progress.withoutMatchShots;
    if (n <= 0) {
        return {};
    }
    // %n is replaced by n in either form; a translation chooses its own plural from the same
    // number.
    return n == 1 ? QCoreApplication::translate(
                        "ProgressTexts", "%n session without match shots not shown", nullptr, n)
                  : QCoreApplication::translate(
                        "ProgressTexts", "%n sessions without match shots not shown", nullptr, n);
}

// Points into m_progress, so the pointer must not be kept across a new load. Callers have to
// handle null.
const ProgressPoint* SessionProgressModel::current() const {
    if (m_current < 0 || m_current >= count()) {
        return nullptr;
    }
    return &m_progress.points[static_cast<std::size_t>(m_current)];
}

QString SessionProgressModel::currentText() const {
    const ProgressPoint* point = current();
    if (!point) {
        return {};
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(point->startedAt).toLocalTime();
    // Both values go in through one arg call, so a percent sign in the first is not taken for a
    // place marker.
    return QCoreApplication::translate("ProgressTexts", "%1 · average %2")
        .arg(QLocale(m_texts.localeCode()).toString(when, QLocale::ShortFormat),
             averageText(point->average));
}

QString SessionProgressModel::ringsText() const {
    const ProgressPoint* point = current();
    if (!point) {
        return {};
    }
    return QCoreApplication::translate("ProgressTexts", "Match shots: %1 · inner tens: %2")
        .arg(point->rings.shots)
        .arg(point->rings.innerTens);
}

QString SessionProgressModel::valueCaption() const {
    return QCoreApplication::translate("ProgressTexts", "Average of the match shots");
}

QString SessionProgressModel::ringCaption() const {
    return QCoreApplication::translate("ProgressTexts", "Match shots by ring (0: miss)");
}

QString SessionProgressModel::dateText(std::int64_t msecsSinceEpoch) const {
    // The day is that of local time, which near midnight can differ from the UTC day.
    return QLocale(m_texts.localeCode())
        .toString(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toLocalTime().date(),
                  QLocale::ShortFormat);
}

QString SessionProgressModel::averageText(double average) {
    // Two decimals with a point in every language: 9.876 gives "9.88".
    return QString::number(average, 'f', 2);
}

void SessionProgressModel::select(int index) {
    // Out-of-range and unchanged choices are ignored, so selectPrevious() at the first point and
    // selectNext() at the last do nothing and send no signal.
    if (index < 0 || index >= count() || index == m_current) {
        return;
    }
    m_current = index;
    Q_EMIT changed();
}

void SessionProgressModel::selectPrevious() {
    select(m_current - 1);
}

void SessionProgressModel::selectNext() {
    select(m_current + 1);
}

}  // namespace tavik
