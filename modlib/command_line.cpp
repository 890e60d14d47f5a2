#include "modlib/command_line.h"

#include <getopt.h>

#include <cstring>

#include "modlib/arguments.h"

namespace {

// Long options without a short form, and the long forms' own codes, so that a misused long
// option is named as typed rather than by a letter.
enum LongCode : int {
    LONG_HELP = 256,
    LONG_VERSION,
    LONG_KEEP_GOING,
    LONG_QUIET,
    LONG_OUTPUT_DIR,
};

constexpr option COMMON_LONG[] = {
    {"help", no_argument, nullptr, LONG_HELP},
    {"version", no_argument, nullptr, LONG_VERSION},
    {nullptr, 0, nullptr, 0},
};
constexpr option CONVERTER_LONG[] = {
    {"help", no_argument, nullptr, LONG_HELP},
    {"version", no_argument, nullptr, LONG_VERSION},
    {"keep-going", no_argument, nullptr, LONG_KEEP_GOING},
    {"quiet", no_argument, nullptr, LONG_QUIET},
    {"output-dir", required_argument, nullptr, LONG_OUTPUT_DIR},
    {nullptr, 0, nullptr, 0},
};

// "+" stops at the first name, ":" reports a missing value apart from an unknown option.
constexpr const char* COMMON_SHORT = "+:h";
constexpr const char* CONVERTER_SHORT = "+:hkqd:";

// The option getopt refused, as typed: a long one is the whole argument, a short one its
// letter.
std::string refused_option(char** list) {
    if (optopt == 0 || optopt >= LONG_HELP) {
        std::string typed = list[optind - 1];
        return typed.substr(0, typed.find('='));
    }
    return std::string("-") + static_cast<char>(optopt);
}

// Applies one recognised option; false for anything else.
bool apply(int code, CommandLine& line) {
    switch (code) {
        case 'h':
        case LONG_HELP:
            line.action = CommandAction::help;
            return true;
        case LONG_VERSION:
            line.action = CommandAction::version;
            return true;
        case 'k':
        case LONG_KEEP_GOING:
            line.keep_going = true;
            return true;
        case 'q':
        case LONG_QUIET:
            line.quiet = true;
            return true;
        case 'd':
        case LONG_OUTPUT_DIR:
            line.output_folder = optarg;
            return true;
        default:
            return false;
    }
}

}  // namespace

CommandLine read_command_line(int count, char** list, OptionSet options) {
    const bool converter = options == OptionSet::converter;
    CommandLine line;
    optind = 0;  // a fresh scan, also when called more than once
    opterr = 0;  // the programs word their own complaints
    int code = 0;
    while ((code = getopt_long(count, list, converter ? CONVERTER_SHORT : COMMON_SHORT,
                               converter ? CONVERTER_LONG : COMMON_LONG, nullptr)) != -1) {
        if (code == ':') {
            line.action = CommandAction::bad_option;
            line.complaint = "option " + refused_option(list) + " needs a value";
            return line;
        }
        if (!apply(code, line)) {
            line.action = CommandAction::bad_option;
            // getopt names a known long option given a value it does not take by its code.
            line.complaint = "option " + refused_option(list) +
                             (optopt >= LONG_HELP ? " takes no value" : " is unknown");
            return line;
        }
    }
    if (line.action != CommandAction::run) return line;
    const bool ended_by_dashes = optind > 1 && std::strcmp(list[optind - 1], "--") == 0;
    for (int i = optind; i < count; ++i) line.names.emplace_back(list[i]);
    // The DOS programs took "/?" as a call for help; a later "/..." is a path here.
    if (line.names.empty() || (!ended_by_dashes && line.names.front() == "/?"))
        line.action = CommandAction::usage;
    return line;
}

void expand_names(const CommandLine& line, int& count, char**& list) {
    std::vector<char*> names{list[0]};
    for (const std::string& name : line.names) names.push_back(const_cast<char*>(name.c_str()));
    names.push_back(nullptr);
    count = static_cast<int>(names.size() - 1);
    list = names.data();
    expand_arguments(count, list, MATCH_ORDINARY_FILES);
}
