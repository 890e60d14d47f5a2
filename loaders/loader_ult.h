// Ultra Tracker modules, versions 1 to 4 ("MAS_UTrack_V00" and a version digit).
#pragma once

#include "modlib/loader.h"

extern Loader loader_ult;
