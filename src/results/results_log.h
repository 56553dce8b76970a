#pragma once

#include <QLoggingCategory>

// The session journal and the result exports.
Q_DECLARE_LOGGING_CATEGORY(lcResults)
