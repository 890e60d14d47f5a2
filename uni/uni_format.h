// What the UNI writer and the UNI loader agree on.
#pragma once

#include <cstdint>

inline constexpr char UNI_SIGNATURE[] = "UN04";
inline constexpr uint32_t UNI_SIGNATURE_SIZE = 4;
