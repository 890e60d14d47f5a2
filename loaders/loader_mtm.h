// MultiTracker modules ("MTM" at offset 0).
#pragma once

#include "modlib/loader.h"

extern Loader loader_mtm;
