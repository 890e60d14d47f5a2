// Scream Tracker 2 modules (byte 30 is 2; the format has no signature of its own).
#pragma once

#include "modlib/loader.h"

extern Loader loader_stm;
