/*
 * Defines the results log category; its debug messages are off by default.
 */
#include "results/results_log.h"

Q_LOGGING_CATEGORY(lcResults, "tavik.results", QtInfoMsg)
