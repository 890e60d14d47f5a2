// Folds identical tracks of a module together, so that each is stored once.
#pragma once

#include <cstdio>

#include "modlib/module.h"

// Every track equal to an earlier kept one is dropped and its pattern slots point at that
// one; kept tracks are renumbered in order of first appearance, and a null track is never
// equal to another. Prints its progress and the number removed to `progress` when given.
// If the work tables cannot be allocated the module stays as it was.
void optimize_tracks(Module& module, std::FILE* progress);
