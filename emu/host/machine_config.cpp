/*
 * Builds a MachineConfig, either a fixed one for tests or one from a map of variables.
 * config_from_environment passes one Reader through the read_ functions in turn; the first to fail
 * leaves its message in the caller's error string and the rest don't run. Their order matters,
 * since read_audio checks the time mode that read_time has stored. An absent variable takes a
 * fallback text or keeps the value already in the config.
 */
#include "emu/host/machine_config.h"

#include <unistd.h>

#include <charconv>

extern char** environ;

namespace emu {

MachineConfig test_config() {
    MachineConfig config;
    // 64 pages of 16 KiB make 1 MiB; everything else stays at the MachineConfig defaults.
    config.ems_pages = 64;
    return config;
}

std::map<std::string, std::string> host_environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        size_t equals = text.find('=');
        // Skips an entry with no '=' or with nothing before it. Only the first '=' splits, so
        // "A=b=c" gives A the value "b=c". If a name occurs twice, emplace keeps the first.
        if (equals == std::string_view::npos || equals == 0) continue;
        variables.emplace(std::string(text.substr(0, equals)),
                          std::string(text.substr(equals + 1)));
    }
    return variables;
}

namespace {

// Looks up variables and words the complaint about a bad one. It holds references only, so the map
// and the error string must outlive it.
class Reader {
  public:
    Reader(const std::map<std::string, std::string>& environment, std::string& error)
        : environment_(environment), error_(error) {}

    [[nodiscard]] std::string text(const char* name, const char* fallback) const {
        auto found = environment_.find(name);
        return found == environment_.end() ? fallback : found->second;
    }
    // The caller puts the default in value first: an absent variable leaves it alone and counts as
    // success. After a failure value may already hold the number that was out of range, so it must
    // not be used.
    [[nodiscard]] bool number(const char* name, uint32_t low, uint32_t high, uint32_t& value) {
        auto found = environment_.find(name);
        if (found == environment_.end()) return true;
        const std::string& item = found->second;
        auto [end, failure] = std::from_chars(item.data(), item.data() + item.size(), value);
        // The whole text must be the number: "48000Hz" stops at the 'H' and is refused. An empty
        // value is refused too, unlike an absent one.
        if (failure == std::errc{} && end == item.data() + item.size() && value >= low &&
            value <= high)
            return true;
        return fail(name, item,
                    "a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    // The result is false in every case, so a caller can report and give up in one return
    // statement.
    bool fail(const char* name, const std::string& value, const std::string& expected) {
        error_ = std::string(name) + "=\"" + value + "\": expected " + expected;
        return false;
    }

  private:
    const std::map<std::string, std::string>& environment_;
    std::string& error_;
};

std::optional<CardKind> card_kind(std::string_view name) {
    static const std::pair<std::string_view, CardKind> kinds[] = {
        {"sb1", CardKind::sb1},     {"sb2", CardKind::sb2},   {"sb201", CardKind::sb201},
        {"sbpro", CardKind::sbpro}, {"sb16", CardKind::sb16}, {"gus", CardKind::gus}};
    for (const auto& [text, kind] : kinds)
        if (text == name) return kind;
    return std::nullopt;
}

// The Ultrasound's card memory in KiB, in whole 256 KiB banks.
bool read_gus_memory(Reader& reader, CardConfig& card) {
    static const char* const NAME = "TUNEKIT_GUS_MEMORY";
    uint32_t kib = card.memory_kib;
    if (!reader.number(NAME, 256, 1024, kib)) return false;
    // The range check alone would let 300 through; 300 % 256 is 44, so it is refused here.
    if (kib % 256 != 0) return reader.fail(NAME, std::to_string(kib), "256, 512, 768 or 1024");
    card.memory_kib = static_cast<uint16_t>(kib);
    return true;
}

bool read_cards(Reader& reader, MachineConfig& config) {
    static const char* const NAME = "TUNEKIT_CARDS";
    static const char* const EXPECTED =
        "none, or a comma-separated list of sb1, sb2, sb201, sbpro, sb16, gus (one Sound Blaster)";
    std::string list = reader.text(NAME, "gus,sb16");
    // Only the whole text "none" means no cards; in "none,gus" the word goes to card_kind, which
    // doesn't know it.
    if (list == "none") return true;
    bool blaster = false;
    bool ultrasound = false;
    size_t at = 0;
    while (at <= list.size()) {
        // Without a further comma, find gives npos, the largest size_t, so min turns it into the
        // end of the list. An empty list or a trailing comma gives an empty name, which card_kind
        // refuses.
        size_t comma = std::min(list.find(',', at), list.size());
        std::optional<CardKind> kind = card_kind(std::string_view(list).substr(at, comma - at));
        if (!kind) return reader.fail(NAME, list, EXPECTED);
        // The reference picks one of two flags, so each family can appear once: "sb16,sb16" fails
        // at its second entry, before any settings are read for it.
        bool& present = is_sound_blaster(*kind) ? blaster : ultrasound;
        if (present) return reader.fail(NAME, list, EXPECTED);
        present = true;
        const char* config_name = is_sound_blaster(*kind) ? "TUNEKIT_SB" : "TUNEKIT_GUS";
        std::string config_text = reader.text(config_name, "");
        std::optional<CardConfig> card = parse_card_config(*kind, config_text);
        if (!card)
            return reader.fail(config_name, config_text,
                               is_sound_blaster(*kind) ? "BLASTER notation (A220 I5 D1 H5)"
                                                       : "ULTRASND notation (240,3,3,11,11)");
        if (*kind == CardKind::gus && !read_gus_memory(reader, *card)) return false;
        // Cards are kept in the order they are listed.
        config.cards.push_back(*card);
        at = comma + 1;
    }
    return true;
}

bool read_time(Reader& reader, MachineConfig& config) {
    std::string mode = reader.text("TUNEKIT_TIME", "live");
    if (mode == "live") {
        config.time = TimeMode::live;
    } else if (mode == "deterministic") {
        config.time = TimeMode::deterministic;
    } else {
        return reader.fail("TUNEKIT_TIME", mode, "live or deterministic");
    }
    uint32_t port_ns = 1000;
    if (!reader.number("TUNEKIT_PORT_NS", 1, 1'000'000, port_ns)) return false;
    // Rounded up to whole crystal ticks (70 ns): a cost of none would let a busy-wait loop
    // spin for ever at the same virtual moment.
    config.port_cost = time_of_cycle(port_ns, 1'000'000'000);
    return true;
}

bool read_ems(Reader& reader, MachineConfig& config) {
    std::string ems = reader.text("TUNEKIT_EMS", "on");
    // "on" keeps the default of 2048 pages, 32 MiB. Zero pages can only be asked for as "off",
    // since the number 0 is refused below.
    if (ems == "on") return true;
    if (ems == "off") {
        config.ems_pages = 0;
        return true;
    }
    uint32_t pages = 0;
    auto [end, failure] = std::from_chars(ems.data(), ems.data() + ems.size(), pages);
    if (failure != std::errc{} || end != ems.data() + ems.size() || pages < 1 || pages > 32767)
        return reader.fail("TUNEKIT_EMS", ems, "on, off, or a number of 16 KiB pages (1-32767)");
    config.ems_pages = static_cast<uint16_t>(pages);
    return true;
}

bool read_audio(Reader& reader, MachineConfig& config) {
    std::string sink = reader.text("TUNEKIT_AUDIO", "auto");
    static const std::pair<const char*, SinkKind> kinds[] = {{"auto", SinkKind::automatic},
                                                             {"live", SinkKind::live},
                                                             {"wav", SinkKind::wav},
                                                             {"none", SinkKind::none}};
    bool known = false;
    for (const auto& [text, kind] : kinds) {
        if (sink == text) {
            config.sink = kind;
            known = true;
        }
    }
    if (!known) return reader.fail("TUNEKIT_AUDIO", sink, "auto, live, wav or none");
    // Needs read_time to have run. Only an explicit "live" clashes with deterministic time; "auto"
    // passes here and stays SinkKind::automatic.
    if (config.sink == SinkKind::live && config.time != TimeMode::live)
        return reader.fail("TUNEKIT_AUDIO", sink, "wav or none with deterministic time");
    config.wav_path = reader.text("TUNEKIT_WAV", "tunekit.wav");
    // The && stops at a bad rate, so a bad latency can't overwrite its message.
    return reader.number("TUNEKIT_RATE", 8000, 96000, config.audio_rate) &&
           reader.number("TUNEKIT_LATENCY_MS", 5, 1000, config.latency_ms);
}

bool read_keys(Reader& reader, MachineConfig& config) {
    std::string script = reader.text("TUNEKIT_KEYS", "");
    // An empty value counts as unset: keys then come from stdin. With a script, key_fd keeps its
    // default of -1 and the terminal mode is left alone.
    if (script.empty()) {
        config.key_fd = STDIN_FILENO;
        config.raw_terminal = true;
        return true;
    }
    config.key_script = parse_key_script(script);
    if (!config.key_script)
        return reader.fail("TUNEKIT_KEYS", script,
                           "time:key pairs in rising time order, times in ms (500:1,900:q)");
    return true;
}

bool read_faults(Reader& reader, MachineConfig& config) {
    std::string faults = reader.text("TUNEKIT_FAULTS", "0");
    if (faults != "0" && faults != "1") return reader.fail("TUNEKIT_FAULTS", faults, "0 or 1");
    config.print_faults = faults == "1";
    return true;
}

}  // namespace

std::optional<MachineConfig> config_from_environment(
    const std::map<std::string, std::string>& environment, std::string& error) {
    MachineConfig config;
    // The program gets the full map, TUNEKIT_ variables included.
    config.environment = environment;
    config.catch_break_signal = true;
    config.catch_quit_signals = true;
    Reader reader(environment, error);
    if (!read_cards(reader, config) || !read_time(reader, config) || !read_ems(reader, config) ||
        !read_audio(reader, config) || !read_keys(reader, config) || !read_faults(reader, config))
        return std::nullopt;
    return config;
}

}  // namespace emu
