/*
 * Defines the simulator's log category, with info as its default threshold.
 */
#include "simulator/sim_logging.h"

Q_LOGGING_CATEGORY(lcSim, "tavik.sim", QtInfoMsg)
