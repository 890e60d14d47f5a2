// DSIK modules: RIFF files of form "DSMF".
#pragma once

#include "modlib/loader.h"

extern Loader loader_dsm;
