// MED modules of the block formats "MMD0" and "MMD1".
#pragma once

#include "modlib/loader.h"

extern Loader loader_med;
