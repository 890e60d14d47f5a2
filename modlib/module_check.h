// The invariants every successfully loaded Module satisfies, checked by the tests and the
// fuzz targets after each load.
#pragma once

#include <string>

#include "modlib/module.h"

// An empty text when the record is sound; otherwise what is wrong with it.
[[nodiscard]] std::string module_violation(const Module& module);
