// Fast Tracker 2 extended modules ("Extended Module: " at offset 0).
#pragma once

#include "modlib/loader.h"

extern Loader loader_xm;
