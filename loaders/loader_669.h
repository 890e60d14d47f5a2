// Composer 669 modules ("if" at offset 0) and their extended variant ("JN").
#pragma once

#include "modlib/loader.h"

extern Loader loader_669;
