/*
 * Turns the command line into an Options value, or into one error text. Parser::run walks the
 * arguments once and sends each to add_file, long_option or short_options, which look names up in
 * the FLAGS and VALUED tables. Flags set a bool through a member pointer, while options with a
 * value go through a setter that checks the text before storing it. The first failure ends the
 * parse and the options gathered so far are dropped. Whether the options make sense together is
 * not checked here.
 */
#include "tuneplay/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <utility>

namespace {

constexpr double LONGEST_TIME_S = 24.0 * 3600;

// The card names, the rate range and the default are written out by hand, here and partly in the
// error texts below, so they must be changed along with the tables and limits.
const char USAGE[] =
    "Usage: tuneplay [options] FILE...\n"
    "Plays music modules on the virtual PC's sound card, live or into WAV files.\n"
    "\n"
    "  -o, --output FILE.wav  render into a WAV file instead of the audio device, as fast\n"
    "                         as the machine can; with several files the Nth goes to\n"
    "                         FILE-N.wav\n"
    "  -c, --card NAME        the card: gus (default), sb16, sbpro, sb201, sb2, sb1\n"
    "  -r, --rate HZ          output rate, 8000 to 48000 (default 44100)\n"
    "  -l, --loop             play on past the song's end\n"
    "  -t, --time SECONDS     stop each song after this long\n"
    "      --ticks            print the replay routine's tick trace instead of playing\n"
    "  -q, --quiet            print nothing but errors\n"
    "  -h, --help             show this text\n"
    "      --version          show the version\n"
    "\n"
    "Keys while playing: q quit, n next file, p previous file, space pause,\n"
    "left and right arrows previous and next position.\n";

struct CardName {
    const char* name;
    emu::CardKind kind;
};
constexpr CardName CARD_NAMES[] = {{"gus", emu::CardKind::gus},     {"sb16", emu::CardKind::sb16},
                                   {"sbpro", emu::CardKind::sbpro}, {"sb201", emu::CardKind::sb201},
                                   {"sb2", emu::CardKind::sb2},     {"sb1", emu::CardKind::sb1}};

bool card_of(const std::string& name, emu::CardKind& kind) {
    for (const CardName& card : CARD_NAMES) {
        if (name == card.name) {
            kind = card.kind;
            return true;
        }
    }
    return false;
}

bool rate_of(const std::string& text, uint16_t& rate) {
    uint32_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "44100x" stops at the x and is refused, as are an empty
    // text, a minus sign and a value too large for 32 bits.
    if (failure != std::errc{} || end != text.data() + text.size()) return false;
    // The range check comes before the cast, which would otherwise fold a large number into 16
    // bits: 109636 would become 44100.
    if (value < LOWEST_RATE || value > HIGHEST_RATE) return false;
    rate = static_cast<uint16_t>(value);
    return true;
}

// Seconds with an optional fraction ("90", "12.5"), more than 0.
bool time_of(const std::string& text, uint32_t& ms) {
    double seconds = 0;
    const auto [end, failure] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (failure != std::errc{} || end != text.data() + text.size()) return false;
    // Written as a negated comparison so that a NaN, which from_chars can parse, is refused too.
    // The upper limit also stops infinity and keeps the result at 86,400,000 ms or less, which
    // fits 32 bits.
    if (!(seconds > 0) || seconds > LONGEST_TIME_S) return false;
    ms = static_cast<uint32_t>(std::lround(seconds * 1000));
    // A tiny positive time can round to nothing: 0.0004 s gives 0 ms and is refused, while 0.0006
    // s gives 1 ms. Elsewhere a time of 0 means that no limit was given.
    return ms > 0;
}

struct Flag {
    char short_name;  // 0: none
    const char* long_name;
    bool Options::*field;
};
// Both spellings of a flag set the same member through its row, so a new flag needs a row here and
// a line in USAGE, with no change to the parser.
constexpr Flag FLAGS[] = {{'l', "loop", &Options::loop},
                          {0, "ticks", &Options::ticks},
                          {'q', "quiet", &Options::quiet},
                          {'h', "help", &Options::help},
                          {0, "version", &Options::version}};

// An option with a value: stores it, or says why it cannot.
using ValueSetter = std::function<bool(Options&, const std::string&, std::string&)>;
struct Valued {
    char short_name;
    const char* long_name;
    ValueSetter set;
};

// Each setter returns false only after filling in the error, since the parser passes that result
// straight on. An option given twice keeps its last value: "-r 8000 -r 22050" leaves 22050.
const Valued VALUED[] = {
    {'o', "output",
     [](Options& options, const std::string& value, std::string& error) {
         if (value.empty()) {
             error = "the output file name is empty";
             return false;
         }
         options.output = value;
         return true;
     }},
    {'c', "card",
     [](Options& options, const std::string& value, std::string& error) {
         if (card_of(value, options.card)) return true;
         error = "unknown card '" + value + "' (gus, sb16, sbpro, sb201, sb2 or sb1)";
         return false;
     }},
    {'r', "rate",
     [](Options& options, const std::string& value, std::string& error) {
         if (rate_of(value, options.rate)) return true;
         error = "rate '" + value + "' is not a number from 8000 to 48000";
         return false;
     }},
    {'t', "time",
     [](Options& options, const std::string& value, std::string& error) {
         if (time_of(value, options.time_ms)) return true;
         error = "time '" + value + "' is not a number of seconds above 0";
         return false;
     }},
};

class Parser {
  public:
    Parser(const std::vector<std::string>& arguments, std::string& error)
        : arguments_(arguments), error_(error) {}

    std::optional<Options> run() {
        bool options_ended = false;
        // The index moves past an argument before it is handled, so take_value finds the option's
        // value at next_ and the loop then carries on after it.
        for (next_ = 0; next_ < arguments_.size();) {
            const std::string& argument = arguments_[next_++];
            // An empty argument or a lone "-" counts as a file name. After "--" everything does,
            // so "-- -q" names a file called "-q"; the assignment in that branch yields true and
            // so doubles as success.
            const bool ok = options_ended || argument.size() < 2 || argument[0] != '-'
                                ? add_file(argument)
                            : argument == "--"           ? (options_ended = true)
                            : argument.starts_with("--") ? long_option(argument.substr(2))
                                                         : short_options(argument.substr(1));
            if (!ok) return std::nullopt;
        }
        return options_;
    }

  private:
    bool add_file(const std::string& name) {
        options_.files.push_back(name);
        return true;
    }

    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }

    bool take_value(const std::string& shown, std::string& value) {
        // The next argument is taken as it stands, even when it begins with a dash; only the end
        // of the list counts as a missing value.
        if (next_ >= arguments_.size()) return fail("option '" + shown + "' needs a value");
        value = arguments_[next_++];
        return true;
    }

    bool long_option(const std::string& text) {
        const size_t equals = text.find('=');
        // Without an equals sign find gives npos, and substr then takes the whole text. Names must
        // match in full; abbreviations are unknown options.
        const std::string name = text.substr(0, equals);
        for (const Flag& flag : FLAGS) {
            if (name != flag.long_name) continue;
            if (equals != std::string::npos) return fail("option '--" + name + "' takes no value");
            options_.*flag.field = true;
            return true;
        }
        for (const Valued& valued : VALUED) {
            if (name != valued.long_name) continue;
            std::string value;
            if (equals != std::string::npos) {
                // Only the first equals sign splits, so "--output=a=b.wav" gives "a=b.wav". An
                // empty value after the sign goes to the setter and does not pull in the next
                // argument.
                value = text.substr(equals + 1);
            } else if (!take_value("--" + name, value)) {
                return false;
            }
            return valued.set(options_, value, error_);
        }
        return fail("unknown option '--" + name + "'");
    }

    // A cluster such as "-lq", or one option with its value glued on ("-ofile.wav").
    bool short_options(const std::string& cluster) {
        for (size_t at = 0; at < cluster.size(); ++at) {
            const char letter = cluster[at];
            if (const Flag* flag = flag_of(letter)) {
                options_.*flag->field = true;
                continue;
            }
            const Valued* valued = valued_of(letter);
            if (valued == nullptr) return fail(std::string("unknown option '-") + letter + "'");
            // An option with a value ends the cluster: "-lqr8000" sets two flags and hands "8000"
            // to the rate setter. With nothing left after the letter, as in "-r 8000", the next
            // argument is used.
            std::string value = cluster.substr(at + 1);
            if (value.empty() && !take_value(std::string("-") + letter, value)) return false;
            return valued->set(options_, value, error_);
        }
        return true;
    }

    static const Flag* flag_of(char letter) {
        for (const Flag& flag : FLAGS)
            if (flag.short_name == letter) return &flag;
        return nullptr;
    }
    static const Valued* valued_of(char letter) {
        for (const Valued& valued : VALUED)
            if (valued.short_name == letter) return &valued;
        return nullptr;
    }

    const std::vector<std::string>& arguments_;
    std::string& error_;
    Options options_;
    size_t next_ = 0;
};

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& arguments,
                                     std::string& error) {
    return Parser(arguments, error).run();
}

const char* usage_text() {
    return USAGE;
}
