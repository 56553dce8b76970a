#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "discovery/device_info.h"
#include "session/session_types.h"
#include "settings/display_settings_holder.h"
#include "ui/shooting/corner_pane_model.h"
#include "ui/shooting/shooting_commands.h"

namespace tavik {

class AppTexts;

// What the shooting page shows of the session, for QML: the shown series, the sighting
// marker, the three corner panes, the start-match button and the header bar; and the user's
// commands (keys, pane taps, start match, restart, exercise choice) as holder events.
//
// It is fed values (session state, display settings, the current device's record), not
// holders, and keeps nothing but what it derived from the last ones. Each input recomputes the
// derived items; a notify signal fires only when its items changed.
class ShootingPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shooting page model comes from the application object")
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(bool isMatch READ isMatch NOTIFY sessionChanged)
    Q_PROPERTY(int shownSeriesIndex READ shownSeriesIndex NOTIFY targetViewChanged)
    Q_PROPERTY(bool sightingMarkerVisible READ sightingMarkerVisible NOTIFY targetViewChanged)
    Q_PROPERTY(bool startMatchVisible READ startMatchVisible NOTIFY startMatchVisibleChanged)
    Q_PROPERTY(tavik::CornerPaneModel* scorePane READ scorePane CONSTANT)
    Q_PROPERTY(tavik::CornerPaneModel* seriesPane READ seriesPane CONSTANT)
    Q_PROPERTY(tavik::CornerPaneModel* matchPane READ matchPane CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY headerChanged)
    Q_PROPERTY(bool headerTitleTappable READ headerTitleTappable NOTIFY headerChanged)
    Q_PROPERTY(QString shooterLabel READ shooterLabel NOTIFY headerChanged)
    Q_PROPERTY(QStringList exerciseNames READ exerciseNames NOTIFY exercisesChanged)
    Q_PROPERTY(int currentExerciseIndex READ currentExerciseIndex NOTIFY exercisesChanged)
    Q_PROPERTY(QString startMatchText READ startMatchText NOTIFY textsChanged)
    Q_PROPERTY(QString practiceMenuTitle READ practiceMenuTitle NOTIFY textsChanged)
    Q_PROPERTY(QString restartText READ restartText NOTIFY textsChanged)
    Q_PROPERTY(QString exerciseText READ exerciseText NOTIFY textsChanged)

public:
    ShootingPageModel(const AppTexts& texts, ShootingCommands commands, QObject* parent = nullptr);

    // No state: the page shows that there is no session yet.
    void setSessionState(const std::optional<SessionState>& state);
    void setDisplaySettings(const DisplaySettingsState& state);
    void setDevice(const std::optional<TavikDeviceInfo>& device);

    [[nodiscard]] bool hasSession() const { return m_state.has_value(); }
    [[nodiscard]] bool isMatch() const { return m_state && m_state->isMatch; }
    // -1 without a session.
    [[nodiscard]] int shownSeriesIndex() const { return m_view.shownSeries; }
    [[nodiscard]] bool sightingMarkerVisible() const { return m_view.sightingMarker; }
    [[nodiscard]] bool startMatchVisible() const { return m_startMatchVisible; }
    [[nodiscard]] CornerPaneModel* scorePane() const { return m_scorePane; }
    [[nodiscard]] CornerPaneModel* seriesPane() const { return m_seriesPane; }
    [[nodiscard]] CornerPaneModel* matchPane() const { return m_matchPane; }
    [[nodiscard]] QString headerTitle() const { return m_header.title; }
    [[nodiscard]] bool headerTitleTappable() const { return m_header.tappable; }
    [[nodiscard]] QString shooterLabel() const { return m_header.shooter; }
    [[nodiscard]] QStringList exerciseNames() const { return m_exercises.names; }
    [[nodiscard]] int currentExerciseIndex() const { return m_exercises.current; }
    [[nodiscard]] QString startMatchText() const;
    [[nodiscard]] QString practiceMenuTitle() const;
    [[nodiscard]] QString restartText() const;
    [[nodiscard]] QString exerciseText() const;

    // For the target view: the face, the shots it draws and the shot in focus.
    [[nodiscard]] TargetRef shownTarget() const { return m_view.target; }
    [[nodiscard]] const ShotList& shotsOnTarget() const { return m_view.shots; }
    [[nodiscard]] const std::optional<Shot>& currentShot() const { return m_view.current; }

    // Focus moves of the six keys.
    Q_INVOKABLE void selectPreviousShot();
    Q_INVOKABLE void selectNextShot();
    Q_INVOKABLE void selectSeriesStart();
    Q_INVOKABLE void selectSeriesEnd();
    Q_INVOKABLE void selectFirstShot();
    Q_INVOKABLE void selectLastShot();
    // A key pressed while the page has the focus (a Qt::Key value); true when it was one of
    // the page's keys.
    Q_INVOKABLE bool handleKey(int key);
    Q_INVOKABLE void startMatch();
    // The practice menu's restart: a fresh session on the current face.
    Q_INVOKABLE void restart();
    // The exercise sheet: a session on the catalogue's target at that index.
    Q_INVOKABLE void selectExercise(int index);

    // What the practice menu does after an entry is picked.
    enum PracticeStep { PracticeDone, OpenExercises };
    Q_ENUM(PracticeStep)
    // The practice menu's entries (ListSheetItem): restart, then the exercise sheet.
    [[nodiscard]] Q_INVOKABLE QVariantList practiceMenuItems() const;
    // The entry at index picked: a restart is sent (done), the exercise entry opens the
    // exercise sheet; any other index is done without doing anything.
    Q_INVOKABLE tavik::ShootingPageModel::PracticeStep choosePracticeEntry(int index);
    // The exercise sheet's entries (ListSheetItem, value: the index), the current face marked.
    [[nodiscard]] Q_INVOKABLE QVariantList exerciseItems() const;

Q_SIGNALS:
    void sessionChanged();
    // The shown series, the face, the shots on it, the shot in focus or the sighting marker.
    void targetViewChanged();
    void startMatchVisibleChanged();
    void headerChanged();
    void exercisesChanged();
    // The interface language changed.
    void textsChanged();

private:
    // The practice menu's entries in their order.
    enum class PracticeEntry { restart, exercise };

    struct TargetView {
        int shownSeries = -1;
        bool sightingMarker = false;
        TargetRef target;
        ShotList shots;
        std::optional<Shot> current;
        friend bool operator==(const TargetView&, const TargetView&) = default;
    };
    struct Header {
        QString title;
        bool tappable = false;
        QString shooter;
        friend bool operator==(const Header&, const Header&) = default;
    };
    struct Exercises {
        QStringList names;
        int current = -1;
        friend bool operator==(const Exercises&, const Exercises&) = default;
    };

    void updateTargetView();
    void updatePanes();
    void updateStartMatch();
    void updateHeader();
    void updateExercises();
    void tapPane(CornerPane pane);
    void send(const SessionHolderEvent& event);

    const AppTexts& m_texts;
    ShootingCommands m_commands;
    std::optional<SessionState> m_state;
    DisplaySettingsState m_display;
    std::optional<TavikDeviceInfo> m_device;

    TargetView m_view;
    bool m_startMatchVisible = false;
    Header m_header;
    Exercises m_exercises;
    CornerPaneModel* m_scorePane;
    CornerPaneModel* m_seriesPane;
    CornerPaneModel* m_matchPane;
};

}  // namespace tavik
