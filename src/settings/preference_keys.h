#pragma once

#include <QString>

namespace tavik::PreferenceKeys {

// The persisted preferences, all strings. Each is read and written only by its owner.

// Name of the theme type, "light" or "dark" (ThemeStore).
inline const QString theme = QStringLiteral("theme");
// Language code of the chosen locale, "en" or "ru" (LocaleStore).
inline const QString currentLocale = QStringLiteral("currentLocale");
// JSON text of the DisplaySettings record (DisplaySettingsStore).
inline const QString targetDisplaySettings = QStringLiteral("targetDisplaySettings");
// JSON text of the device-info record of the device last connected to (DeviceManager).
inline const QString lastDevice = QStringLiteral("lastDevice");
// Identifier of the last selected target definition (SessionController).
inline const QString lastUsedTargetUUID = QStringLiteral("lastUsedTargetUUID");
// The window's last normal frame, "x,y,width,height", with ",maximized" when it was
// (WindowGeometry).
inline const QString windowGeometry = QStringLiteral("windowGeometry");
// JSON text of the sights' click values, one per target face (sight_clicks).
inline const QString sightClickValues = QStringLiteral("sightClickValues");

// Whether the live view serves the lane to browsers, "true" or "false" (LiveViewService).
inline const QString liveViewEnabled = QStringLiteral("liveView/enabled");
// The port the live view listens on, decimal (LiveViewService).
inline const QString liveViewPort = QStringLiteral("liveView/port");

}  // namespace tavik::PreferenceKeys
