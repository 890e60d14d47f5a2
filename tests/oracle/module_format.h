// Which of the three compared formats a module file is, by its signature, so that a file
// with the wrong extension (an XM named .mod) is still judged as what it is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class ModuleFormat { MOD, S3M, XM, OTHER };

[[nodiscard]] ModuleFormat module_format(const std::vector<uint8_t>& file);
[[nodiscard]] std::string_view module_format_name(ModuleFormat format);
