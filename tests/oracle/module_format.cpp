/*
 * Recognises a module file by signature text at fixed offsets, trying XM, then S3M, then MOD, and
 * taking the first match.
 */
#include "oracle/module_format.h"

#include <string_view>

namespace {

bool has_text_at(const std::vector<uint8_t>& file, size_t offset, std::string_view text) {
    // Checked before the bytes are touched, so short and empty files simply do not match. A
    // four-letter signature at 1080 needs at least 1084 bytes.
    if (file.size() < offset + text.size()) return false;
    return std::string_view(reinterpret_cast<const char*>(file.data()) + offset, text.size()) ==
           text;
}

// The signatures the Protracker loader knows.
bool has_mod_signature(const std::vector<uint8_t>& file) {
    constexpr size_t SIGNATURE = 1080;
    for (std::string_view known :
         {"M.K.", "M!K!", "FLT4", "4CHN", "6CHN", "8CHN", "CD81", "OKTA", "16CN", "32CN"}) {
        if (has_text_at(file, SIGNATURE, known)) return true;
    }
    return false;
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
        // Leaves the switch for the common return below, which also covers values outside the
        // enumerators.
        case ModuleFormat::OTHER:
            break;
    }
    return "other";
}
