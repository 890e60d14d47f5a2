/*
 * Turns environment variables into a machine configuration and checks the result, then checks what
 * a running machine shows its programs as environment. Parsing returns either a configuration or
 * nothing plus an error text, and the failing cases require that text to name the offending
 * variable. The last test goes the other way, from attached cards back to the variables that
 * describe them.
 */
#include "emu/host/machine_config.h"

#include <gtest/gtest.h>

#include "emu/core/machine.h"
#include "platform/host/backend.h"

namespace {

using Environment = std::map<std::string, std::string>;

TEST(MachineConfig, DefaultsAreBothCardsEmsLiveTimeAndAutomaticSound) {
    std::string error;
    std::optional<emu::MachineConfig> config = emu::config_from_environment({}, error);
    ASSERT_TRUE(config) << error;
    ASSERT_EQ(config->cards.size(), 2u);
    EXPECT_EQ(config->cards[0].kind, emu::CardKind::gus);
    EXPECT_EQ(emu::card_environment_value(config->cards[0]), "240,3,3,11,11");
    EXPECT_EQ(emu::card_environment_value(config->cards[1]), "A220 I5 D1 H5 T6");
    EXPECT_EQ(config->ems_pages, 2048);
    EXPECT_EQ(config->time, emu::TimeMode::live);
    EXPECT_EQ(config->sink, emu::SinkKind::automatic);
    EXPECT_EQ(config->wav_path, "tunekit.wav");
    // With no script set, keys are read from descriptor 0, the standard input.
    EXPECT_EQ(config->key_fd, 0);
    EXPECT_FALSE(config->key_script);
}

TEST(MachineConfig, ReadsEveryVariable) {
    // The settings string is lower case and gives no type; it comes back below in upper case with
    // the T4 of the chosen card. The unrelated PATH entry must survive into the configuration.
    Environment environment = {{"TUNEKIT_CARDS", "sbpro"},
                               {"TUNEKIT_SB", "a240 i7 d3"},
                               {"TUNEKIT_EMS", "100"},
                               {"TUNEKIT_TIME", "deterministic"},
                               {"TUNEKIT_PORT_NS", "500"},
                               {"TUNEKIT_AUDIO", "wav"},
                               {"TUNEKIT_WAV", "/tmp/out.wav"},
                               {"TUNEKIT_RATE", "22050"},
                               {"TUNEKIT_KEYS", "100:1,200:q"},
                               {"TUNEKIT_FAULTS", "1"},
                               {"PATH", "/bin"}};
    std::string error;
    std::optional<emu::MachineConfig> config = emu::config_from_environment(environment, error);
    ASSERT_TRUE(config) << error;
    ASSERT_EQ(config->cards.size(), 1u);
    EXPECT_EQ(emu::card_environment_value(config->cards[0]), "A240 I7 D3 T4");
    EXPECT_EQ(config->ems_pages, 100);
    EXPECT_EQ(config->time, emu::TimeMode::deterministic);
    EXPECT_EQ(config->port_cost, 8);  // 500 ns is 7.16 crystal ticks, rounded up
    EXPECT_EQ(config->sink, emu::SinkKind::wav);
    EXPECT_EQ(config->wav_path, "/tmp/out.wav");
    EXPECT_EQ(config->audio_rate, 22050u);
    ASSERT_TRUE(config->key_script);
    EXPECT_EQ(config->key_script->size(), 2u);
    EXPECT_TRUE(config->print_faults);
    EXPECT_EQ(config->environment.at("PATH"), "/bin");

    // Having no cards or no EMS has to be spelled out: an empty card list and an EMS size of 0 are
    // both rejected as malformed further down.
    environment = {{"TUNEKIT_CARDS", "none"}, {"TUNEKIT_EMS", "off"}};
    config = emu::config_from_environment(environment, error);
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->cards.empty());
    EXPECT_EQ(config->ems_pages, 0);
}

// Every cost accepted makes a port access take time, or a busy-wait loop would never end:
// a crystal tick is 69.8 ns, and a part of one counts as a whole.
TEST(MachineConfig, PortCostRoundsUpToWholeTicks) {
    // At 69.84 ns a tick, 69 ns fits within one tick while 70 ns is 1.002 ticks and costs two.
    // Likewise 1000 ns is 14.32 ticks and becomes 15, and a millisecond is 14318.18 and becomes
    // 14319.
    const std::pair<const char*, emu::VirtualTime> cases[] = {
        {"1", 1}, {"69", 1}, {"70", 2}, {"1000", 15}, {"1000000", 14319}};
    for (const auto& [ns, ticks] : cases) {
        std::string error;
        std::optional<emu::MachineConfig> config =
            emu::config_from_environment({{"TUNEKIT_PORT_NS", ns}}, error);
        ASSERT_TRUE(config) << error;
        EXPECT_EQ(config->port_cost, ticks) << ns;
    }
}

TEST(MachineConfig, MalformedValuesNameTheVariable) {
    // Each entry is tried as the only variable set, so a failure can be blamed on that value
    // alone. The GUS string has four fields where five are needed.
    const std::pair<const char*, const char*> cases[] = {
        {"TUNEKIT_CARDS", "sb16,sbpro"},  // two Sound Blasters
        {"TUNEKIT_CARDS", "awe32"},
        {"TUNEKIT_CARDS", ""},
        {"TUNEKIT_SB", "A220 Ix"},
        {"TUNEKIT_GUS", "240,3,3,11"},
        {"TUNEKIT_EMS", "0"},
        {"TUNEKIT_TIME", "fast"},
        {"TUNEKIT_PORT_NS", "-1"},
        {"TUNEKIT_AUDIO", "speaker"},
        {"TUNEKIT_RATE", "100"},
        {"TUNEKIT_KEYS", "200:1,100:2"},  // out of order
        {"TUNEKIT_KEYS", "abc"},
        // An empty entry is one rule, wherever it stands.
        {"TUNEKIT_KEYS", "500:1,"},
        {"TUNEKIT_KEYS", ",500:1"},
        {"TUNEKIT_KEYS", "1:1,,2:2"},
        {"TUNEKIT_FAULTS", "yes"},
        {"TUNEKIT_FAULTS", ""},
        {"TUNEKIT_FAULTS", "2"},
    };
    for (const auto& [name, value] : cases) {
        std::string error;
        EXPECT_FALSE(emu::config_from_environment({{name, value}}, error)) << name << value;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    std::string error;
    // Deterministic time is accepted together with wav output above; combined with live sound it
    // is refused.
    Environment live_sound_in_deterministic_time = {{"TUNEKIT_TIME", "deterministic"},
                                                    {"TUNEKIT_AUDIO", "live"}};
    EXPECT_FALSE(emu::config_from_environment(live_sound_in_deterministic_time, error));
}

// A silent card that carries nothing but its configuration, which is all the environment test
// needs from it. It keeps its own copy, so the temporary passed to the constructor may go away.
class FakeCard : public emu::Card {
  public:
    explicit FakeCard(emu::CardConfig card_config) : card_config_(card_config) {}
    const emu::CardConfig& card_config() const override { return card_config_; }
    void mix(emu::VirtualTime, emu::VirtualTime, int32_t*, size_t) override {}

  private:
    emu::CardConfig card_config_;
};

TEST(MachineEnvironment, CardsSetTheirVariablesUnlessTheUserDid) {
    emu::MachineConfig config = emu::test_config();
    // This must be in the configuration before the machine is built from it. The value differs
    // from the default card's 240,3,3,11,11, so the check below can tell whether attaching the GUS
    // overwrote it.
    config.environment["ULTRASND"] = "220,1,1,7,7";
    emu::Machine machine{config};
    machine.attach_card(std::make_unique<FakeCard>(emu::default_card(emu::CardKind::sb16)));
    machine.attach_card(std::make_unique<FakeCard>(emu::default_card(emu::CardKind::gus)));
    // env_get takes no machine argument and answers for the installed one, so the installation has
    // to precede the checks.
    PlatformInstall installed{machine};
    EXPECT_STREQ(env_get("BLASTER"), "A220 I5 D1 H5 T6");
    EXPECT_STREQ(env_get("ULTRASND"), "220,1,1,7,7");
}

}  // namespace
