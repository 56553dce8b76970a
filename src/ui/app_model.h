#pragma once

#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/service_registry.h"
#include "core/subscription.h"
#include "results/journal_writer.h"
#include "ui/header_layout.h"

class QQmlEngine;
class QJSEngine;

namespace tavik {

class AppTexts;
class DeviceSearchModel;
class DeviceSheetModel;
class LiveViewService;
class RecordedSessionsModel;
class NotificationModel;
class SettingsScreenModel;
class ShootingPageModel;
class ShootingScreenFeed;
class ShotListModel;
class SideBarModel;
class ThemeModel;

// What the QML of the window reaches as `App`: the theme, the notifications, the view models
// of the side bar and of the settings sheet, and the sheet sizes.
//
// The view models are built on their first use, and through them the state holders: the
// screens decide when a holder comes to life, as the holder providers promise.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    QML_NAMED_ELEMENT(App)
    Q_MOC_INCLUDE("ui/theme_model.h")
    Q_MOC_INCLUDE("ui/notification_model.h")
    Q_MOC_INCLUDE("ui/side_bar_model.h")
    Q_MOC_INCLUDE("ui/settings_screen_model.h")
    Q_MOC_INCLUDE("ui/shooting/shooting_page_model.h")
    Q_MOC_INCLUDE("ui/shooting/shot_list_model.h")
    Q_MOC_INCLUDE("ui/devices/device_sheet_models.h")
    Q_MOC_INCLUDE("ui/results/recorded_sessions_model.h")

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString localeCode READ localeCode NOTIFY localeChanged)
    Q_PROPERTY(tavik::ThemeModel* theme READ theme CONSTANT)
    Q_PROPERTY(tavik::NotificationModel* notifications READ notifications CONSTANT)
    Q_PROPERTY(tavik::SideBarModel* sideBar READ sideBar CONSTANT)
    Q_PROPERTY(tavik::SettingsScreenModel* settings READ settings CONSTANT)
    // Null until the shooting page is shown.
    Q_PROPERTY(tavik::ShootingPageModel* shooting READ shooting NOTIFY shootingAttached)
    Q_PROPERTY(tavik::ShotListModel* shotList READ shotList NOTIFY shootingAttached)
    // While results cannot be written: a short mark for the header ("Not saved") and the whole
    // sentence with the reason; both empty while they are saved.
    Q_PROPERTY(QString unsavedMark READ unsavedMark NOTIFY journalHealthChanged)
    Q_PROPERTY(QString unsavedText READ unsavedText NOTIFY journalHealthChanged)

public:
    // What the window needs from the program around it.
    struct Services {
        std::function<QCoro::Task<QString>()> saveLog;
        std::function<void(const QString&)> showFile;
        // The folder to save into: the user's documents folder, made when missing, or the home
        // folder (empty when there is neither).
        std::function<QString()> documentsFolder;
    };

    AppModel(ServiceRegistry& registry, AppTexts& texts, Services services,
             QObject* parent = nullptr);
    ~AppModel() override;

    // The model that the window being built gets as `App`.
    static void setCurrent(AppModel* model);
    static AppModel* create(QQmlEngine* engine, QJSEngine* script);

    [[nodiscard]] QString title() const { return QStringLiteral("Tavik Et"); }
    [[nodiscard]] QString localeCode() const;
    [[nodiscard]] ThemeModel* theme() const { return m_theme.get(); }
    [[nodiscard]] NotificationModel* notifications() const { return m_notifications.get(); }
    [[nodiscard]] SideBarModel* sideBar();
    [[nodiscard]] SettingsScreenModel* settings();
    [[nodiscard]] ShootingPageModel* shooting() const { return m_shooting.get(); }
    [[nodiscard]] ShotListModel* shotList() const { return m_shotList.get(); }

    // The shooting page is shown: it follows the session (and so starts it) from now on.
    Q_INVOKABLE void attachShootingPage();

    // The models of a device sheet and of a device search sheet being opened, owned by the
    // sheet (they go when it goes).
    Q_INVOKABLE tavik::DeviceSheetModel* newDeviceSheet(QObject* sheet);
    Q_INVOKABLE tavik::DeviceSearchModel* newDeviceSearch(QObject* sheet);
    // The recorded sessions (a RecordedSessionsModel), for their sheet being opened (read at
    // once, off this thread). Handed over as QObject: Qt 6.4's QML compiler cannot follow a
    // list model's type back to QAbstractItemModel in a method's result and would give the
    // sheet's typed property an undefined value.
    Q_INVOKABLE QObject* newRecordedSessions(QObject* sheet);

    [[nodiscard]] QString unsavedMark() const;
    [[nodiscard]] QString unsavedText() const;

    [[nodiscard]] Q_INVOKABLE static qreal sheetWidth(qreal windowWidth);
    // A negative maximum means none.
    [[nodiscard]] Q_INVOKABLE static qreal sheetHeightLimit(qreal windowHeight, qreal maximum);
    [[nodiscard]] Q_INVOKABLE static qreal listSheetHeight(int rows, qreal windowHeight);
    // Where the header bar puts the shooter label and the title.
    [[nodiscard]] Q_INVOKABLE static tavik::HeaderLayout headerLayout(
        qreal pageWidth, qreal panelWidth, qreal labelWidth, qreal titleWidth, qreal markWidth = 0);

Q_SIGNALS:
    void localeChanged();
    void shootingAttached();
    void journalHealthChanged();

private:
    ServiceRegistry& m_registry;
    AppTexts& m_texts;
    Services m_services;
    std::unique_ptr<ThemeModel> m_theme;
    std::unique_ptr<NotificationModel> m_notifications;
    std::unique_ptr<SideBarModel> m_sideBar;
    // Before the settings, which show it: none where the program has no live-view server.
    std::unique_ptr<LiveViewService> m_liveView;
    std::unique_ptr<SettingsScreenModel> m_settings;
    std::unique_ptr<ShootingPageModel> m_shooting;
    std::unique_ptr<ShotListModel> m_shotList;
    std::unique_ptr<ShootingScreenFeed> m_feed;
    JournalHealth m_journalHealth;
    Subscription m_journalHealthWatch;
};

}  // namespace tavik
