// Scream Tracker 3 modules ("SCRM" at offset 44).
#pragma once

#include "modlib/loader.h"

extern Loader loader_s3m;
