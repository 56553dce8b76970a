/*
 * Defines the logging category functions that qCDebug, qCWarning and their kin consult before
 * formatting a message. QtInfoMsg is each category's default threshold, so info messages and
 * warnings pass without any filter rule.
 */
#include "core/logging.h"

Q_LOGGING_CATEGORY(lcCore, "tavik.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "tavik.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "tavik.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransport, "tavik.transport", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProtocol, "tavik.protocol", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "tavik.discovery", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDevices, "tavik.devices", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTargets, "tavik.targets", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "tavik.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "tavik.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHolders, "tavik.holders", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLiveView, "tavik.liveview", QtInfoMsg)
