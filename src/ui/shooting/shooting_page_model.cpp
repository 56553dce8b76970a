/*
 * Combines the session state, the display settings and the device into what the shooting page
 * shows, and sends the user's actions out as commands. Each setter stores its input and runs the
 * update methods that depend on it; most of these build a fresh value, compare it with the stored
 * one and signal only on a difference. The target view comes before the panes, which take the
 * shown series from it. Actions do not touch the stored state: their effect shows once a setter
 * receives the new state.
 */
#include "ui/shooting/shooting_page_model.h"

#include <array>

#include "session/session_rules.h"
#include "settings/app_texts.h"
#include "targets/catalogue.h"
#include "ui/list_sheet_item.h"
#include "ui/shooting/shooting_page_rules.h"
#include "ui/shooting/shooting_texts.h"
#include "ui/shooting/shot_list_rules.h"

namespace tavik {

// The panes are children of this object, so Qt deletes them with it, and their tap callbacks may
// hold this. They need no first update here, as a pane starts out hidden.
ShootingPageModel::ShootingPageModel(const AppTexts& texts, ShootingCommands commands,
                                     QObject* parent)
    : QObject(parent),
      m_texts(texts),
      m_commands(std::move(commands)),
      m_scorePane(new CornerPaneModel(
          CornerPane::score, [this] { tapPane(CornerPane::score); }, this)),
      m_seriesPane(new CornerPaneModel(
          CornerPane::seriesSum, [this] { tapPane(CornerPane::seriesSum); }, this)),
      m_matchPane(new CornerPaneModel(
          CornerPane::matchSum, [this] { tapPane(CornerPane::matchSum); }, this)) {
    // Pane titles, the header and the exercise names are stored as finished text and must be
    // rebuilt in the new language. The menu texts are produced on reading, so textsChanged is
    // enough for them.
    connect(&texts, &AppTexts::languageChanged, this, [this] {
        updatePanes();
        updateHeader();
        updateExercises();
        Q_EMIT textsChanged();
    });
    updateStartMatch();
    updateHeader();
    updateExercises();
}

void ShootingPageModel::setSessionState(const std::optional<SessionState>& state) {
    // True when a session appears or goes, or when an existing one switches between match and not
    // match. A new shot alone leaves it false.
    const bool sessionFlagsChanged = state.has_value() != m_state.has_value() ||
                                     (state && m_state && state->isMatch != m_state->isMatch);
    // Taken before m_state is overwritten; afterwards the comparison at the end would find no
    // difference and the exercise list would keep its old mark.
    const TargetRef oldTarget = m_state ? m_state->session.target : nullptr;
    m_state = state;
    // Handlers of this signal already see the new session, but still the previous target view,
    // panes and header, which are updated below.
    if (sessionFlagsChanged) {
        Q_EMIT sessionChanged();
    }
    // Must come before updatePanes, which reads m_view.shownSeries; in the other order the panes
    // would describe the previously shown series.
    updateTargetView();
    updatePanes();
    updateStartMatch();
    updateHeader();
    // The exercise list marks the session's face; it does not change with shots.
    if ((m_state ? m_state->session.target : nullptr) != oldTarget) {
        updateExercises();
    }
}

void ShootingPageModel::setDisplaySettings(const DisplaySettingsState& state) {
    m_display = state;
    updateTargetView();
    updatePanes();
    updateExercises();
}

void ShootingPageModel::setDevice(const std::optional<TavikDeviceInfo>& device) {
    m_device = device;
    updateStartMatch();
    updateHeader();
}

QString ShootingPageModel::startMatchText() const {
    return shooting_texts::startMatch();
}

QString ShootingPageModel::practiceMenuTitle() const {
    return shooting_texts::practiceMenuTitle();
}

QString ShootingPageModel::restartText() const {
    return shooting_texts::restart();
}

QString ShootingPageModel::exerciseText() const {
    return shooting_texts::exercise();
}

void ShootingPageModel::updateTargetView() {
    // Starts from an empty view, so that without a session, or without a series to show, nothing
    // of the last one remains on the target.
    TargetView view;
    if (m_state) {
        const Session& session = m_state->session;
        if (const auto shown = tavik::shownSeriesIndex(session)) {
            view.shownSeries = static_cast<int>(*shown);
            view.sightingMarker = tavik::sightingMarkerVisible(session, *shown);
            view.target = tavik::shownTarget(session, *shown);
            view.shots = tavik::shotsOnTarget(session, *shown, m_display.settings.shotDisplayMode);
            view.current = session.currentShot;
        }
    }
    if (view == m_view) {
        return;
    }
    m_view = std::move(view);
    Q_EMIT targetViewChanged();
}

void ShootingPageModel::updatePanes() {
    const std::array panes{m_scorePane, m_seriesPane, m_matchPane};
    // A hidden pane gets empty contents but still the mode index from the settings, so its index
    // does not lag behind while it is out of sight.
    if (!m_state || m_view.shownSeries < 0) {
        for (CornerPaneModel* pane : panes) {
            pane->show(false, {}, paneModeIndex(pane->pane(), m_display.settings));
        }
        return;
    }
    const Session& session = m_state->session;
    const auto shown = static_cast<std::size_t>(m_view.shownSeries);
    const PaneVisibility visibility = paneVisibility(session, shown);
    for (CornerPaneModel* pane : panes) {
        const bool visible =
            pane->pane() == CornerPane::score ? visibility.score : visibility.seriesAndMatch;
        const int index = paneModeIndex(pane->pane(), m_display.settings);
        pane->show(visible, paneMode(pane->pane(), index, session, shown, m_texts), index);
    }
}

void ShootingPageModel::updateStartMatch() {
    const bool visible = m_state && tavik::startMatchVisible(m_state->isMatch, m_device);
    if (visible == m_startMatchVisible) {
        return;
    }
    m_startMatchVisible = visible;
    Q_EMIT startMatchVisibleChanged();
}

// The title needs a session with a target, and the shooter needs a session; without them the texts
// stay empty. Whether the title can be tapped depends on the device alone and is set in each case.
void ShootingPageModel::updateHeader() {
    Header header;
    header.tappable = tavik::headerTitleTappable(m_device);
    if (m_state) {
        const Session& session = m_state->session;
        if (session.target) {
            header.title = tavik::headerTitle(m_device, *session.target, m_texts.localeCode());
        }
        header.shooter = tavik::shooterLabel(session.shooterName, session.shooterNumber);
    }
    if (header == m_header) {
        return;
    }
    m_header = std::move(header);
    Q_EMIT headerChanged();
}

void ShootingPageModel::updateExercises() {
    Exercises exercises;
    if (m_display.targets) {
        const QString language = m_texts.localeCode();
        const TargetRef current = m_state ? m_state->session.target : nullptr;
        for (const TargetRef& target : *m_display.targets) {
            if (current && target == current) {
                // The size before the append is the index this name is about to get: with two
                // names already in the list, a matching third target gives 2.
                exercises.current = static_cast<int>(exercises.names.size());
            }
            exercises.names.append(displayName(*target, language));
        }
    }
    if (exercises == m_exercises) {
        return;
    }
    m_exercises = std::move(exercises);
    Q_EMIT exercisesChanged();
}

// Sends the event for the next mode, worked out from the settings last received. The pane itself
// changes when setDisplaySettings brings the new mode back.
void ShootingPageModel::tapPane(CornerPane pane) {
    m_commands.send(paneTapEvent(pane, m_display.settings));
}

void ShootingPageModel::send(const SessionHolderEvent& event) {
    m_commands.send(event);
}

void ShootingPageModel::selectPreviousShot() {
    send(SelectPreviousShot{});
}

void ShootingPageModel::selectNextShot() {
    send(SelectNextShot{});
}

void ShootingPageModel::selectSeriesStart() {
    send(SelectSeriesStart{});
}

void ShootingPageModel::selectSeriesEnd() {
    send(SelectSeriesEnd{});
}

void ShootingPageModel::selectFirstShot() {
    send(SelectFirstShot{});
}

void ShootingPageModel::selectLastShot() {
    send(SelectLastShot{});
}

// The result tells the caller whether the key was used; a key without a focus move sends nothing
// and returns false.
bool ShootingPageModel::handleKey(int key) {
    const std::optional<SessionHolderEvent> move = focusMoveForKey(key);
    if (!move) {
        return false;
    }
    send(*move);
    return true;
}

void ShootingPageModel::startMatch() {
    send(StartMatch{});
}

// Starting over means selecting the session's present target again. Without a session or a target
// nothing is sent.
void ShootingPageModel::restart() {
    if (m_state && m_state->session.target) {
        send(SelectTarget{m_state->session.target});
    }
}

// The index counts in m_display.targets, the order in which exerciseItems numbers its entries.
// Negative values are refused before the cast to an unsigned type.
void ShootingPageModel::selectExercise(int index) {
    if (!m_display.targets || index < 0 ||
        static_cast<std::size_t>(index) >= m_display.targets->size()) {
        return;
    }
    send(SelectTarget{(*m_display.targets)[static_cast<std::size_t>(index)]});
}

// Each item carries its PracticeEntry as a number, which choosePracticeEntry switches on, so the
// order of the items can change without affecting the choice.
QVariantList ShootingPageModel::practiceMenuItems() const {
    return {QVariant::fromValue(ListSheetItem{restartText(), QStringLiteral("start-over.svg"),
                                              false, static_cast<int>(PracticeEntry::restart)}),
            QVariant::fromValue(ListSheetItem{exerciseText(), QStringLiteral("shooting.svg"), false,
                                              static_cast<int>(PracticeEntry::exercise)})};
}

// Restarting is complete at once, while the exercise entry sends nothing yet: the caller opens the
// list, and selectExercise sends the choice. An unknown index closes the step without effect.
ShootingPageModel::PracticeStep ShootingPageModel::choosePracticeEntry(int index) {
    switch (index) {
        case static_cast<int>(PracticeEntry::restart):
            restart();
            return PracticeDone;
        case static_cast<int>(PracticeEntry::exercise):
            return OpenExercises;
        default:
            return PracticeDone;
    }
}

// Item i stands for target i, because updateExercises appends exactly one name per target in list
// order. Skipping a target there would make selectExercise pick the wrong one.
QVariantList ShootingPageModel::exerciseItems() const {
    QVariantList items;
    for (int i = 0; i < m_exercises.names.size(); ++i) {
        items.append(QVariant::fromValue(
            ListSheetItem{m_exercises.names.at(i), QString(), i == m_exercises.current, i}));
    }
    return items;
}

}  // namespace tavik
