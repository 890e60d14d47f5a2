// The environment, read from the PSP once at startup.
#pragma once

// Copies the program's environment into near memory; env_get reads the copy.
void environment_load();
