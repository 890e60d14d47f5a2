#include "oracle/module_format.h"

#include <cctype>
#include <string_view>

namespace {

bool has_text_at(const std::vector<uint8_t>& file, size_t offset, std::string_view text) {
    if (file.size() < offset + text.size()) return false;
    return std::string_view(reinterpret_cast<const char*>(file.data()) + offset, text.size()) ==
           text;
}

// The 31-instrument signatures the Protracker loader accepts: M.K. and its kin, xCHN, xxCH.
bool has_mod_signature(const std::vector<uint8_t>& file) {
    constexpr size_t SIGNATURE = 1080;
    if (file.size() < SIGNATURE + 4) return false;
    for (std::string_view known : {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN"}) {
        if (has_text_at(file, SIGNATURE, known)) return true;
    }
    const auto digit = [&](size_t i) { return std::isdigit(file[SIGNATURE + i]) != 0; };
    return (digit(0) && has_text_at(file, SIGNATURE + 1, "CHN")) ||
           (digit(0) && digit(1) && has_text_at(file, SIGNATURE + 2, "CH"));
}

}  // namespace

ModuleFormat module_format(const std::vector<uint8_t>& file) {
    if (has_text_at(file, 0, "Extended Module: ")) return ModuleFormat::XM;
    if (has_text_at(file, 44, "SCRM")) return ModuleFormat::S3M;
    if (has_mod_signature(file)) return ModuleFormat::MOD;
    return ModuleFormat::OTHER;
}

std::string_view module_format_name(ModuleFormat format) {
    switch (format) {
        case ModuleFormat::MOD:
            return "MOD";
        case ModuleFormat::S3M:
            return "S3M";
        case ModuleFormat::XM:
            return "XM";
        case ModuleFormat::OTHER:
            break;
    }
    return "other";
}
