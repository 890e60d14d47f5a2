// The toolkit's own UNI modules ("UN04" at offset 0), as the converter writes them.
#pragma once

#include "modlib/loader.h"

extern Loader loader_uni;
