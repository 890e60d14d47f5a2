// Protracker-style 31-instrument modules, recognised by a signature at offset 1080.
#pragma once

#include "modlib/loader.h"

extern Loader loader_mod;
