// Farandole Composer modules ("FAR" and the byte 0xFE).
#pragma once

#include "modlib/loader.h"

extern Loader loader_far;
