// The old 15-instrument Amiga modules, which carry no signature.
#pragma once

#include "modlib/loader.h"

extern Loader loader_mod15;
