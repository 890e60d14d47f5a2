// Folds identical tracks of a module together, so that each is stored once.
#pragma once

#include <cstdio>

#include "modlib/module.h"

// What the optimizer prints besides the closing "Optimized : N tracks" line.
enum class Progress {
    final_line_only,  // for a file or a pipe
    percentage,       // for a terminal: "\rOptimizing: N%" whenever N changes, overwritten
};

// Every track equal to an earlier kept one is dropped and its pattern slots point at that
// one; kept tracks are renumbered in order of first appearance, and a null track is never
// equal to another. Reports to `report` when given: the number removed, and the progress
// as asked. If the work tables cannot be allocated the module stays as it was.
void optimize_tracks(Module& module, std::FILE* report,
                     Progress progress = Progress::final_line_only);
