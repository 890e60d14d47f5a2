// The one list of every module format the programs read, registered in the order that
// makes detection try the formats with real signatures first.
#pragma once

// Registers every loader of the toolkit once; call before the first load.
void register_all_loaders();
