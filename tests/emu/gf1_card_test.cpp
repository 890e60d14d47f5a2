// The Gravis Ultrasound as the machine builds it from its configuration: its ports on the
// bus, its card memory, its "ULTRASND" variable and its output in the machine's sound.
#include "emu/chips/gf1_card.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "emu/core/machine.h"
#include "emu/host/machine_config.h"

namespace {

// Builds machines from environment settings and checks through their ports that the Ultrasound has
// the chosen memory, that bad sizes are refused, and that a card whose ports are taken leaves the
// first owner in place. Settings a test passes in win over the defaults added here, because
// emplace keeps an existing key.
std::optional<emu::MachineConfig> configured(std::map<std::string, std::string> environment,
                                             std::string& error) {
    environment.emplace("TUNEKIT_TIME", "deterministic");
    environment.emplace("TUNEKIT_AUDIO", "none");
    environment.emplace("TUNEKIT_KEYS", "0:q");
    return emu::config_from_environment(environment, error);
}

// Card memory through the GF1's address registers and its data port.
uint8_t poke_and_peek(emu::Machine& machine, uint16_t base, uint32_t address, uint8_t value) {
    auto reg = [&](uint8_t index, uint16_t data) {
        machine.port_out(static_cast<uint16_t>(base + 0x103), index);
        machine.port_out_word(static_cast<uint16_t>(base + 0x104), data);
    };
    reg(0x43, static_cast<uint16_t>(address));
    // Register 44h takes the top address bits in the upper byte of the word: for 80000h, 8 is
    // written as 0800h.
    reg(0x44, static_cast<uint16_t>((address >> 16) << 8));
    machine.port_out(static_cast<uint16_t>(base + 0x107), value);
    // The address registers are not written again, so this reads back the byte just poked.
    return machine.port_in(static_cast<uint16_t>(base + 0x107));
}

TEST(Gf1Card, BuiltFromTheEnvironment) {
    struct Case {
        const char* memory;
        uint8_t at_512k;
    };
    // 7FFFFh is the last byte of 512 KiB and 80000h the first beyond it, which reads as FFh on the
    // smaller card. A null leaves the size unset, and the default then reaches past 512 KiB.
    for (Case c : {Case{nullptr, 0x5A}, Case{"512", 0xFF}}) {
        std::map<std::string, std::string> environment = {{"TUNEKIT_CARDS", "gus"},
                                                          {"TUNEKIT_GUS", "260,1,1,5,7"}};
        if (c.memory) environment["TUNEKIT_GUS_MEMORY"] = c.memory;
        std::string error;
        std::optional<emu::MachineConfig> config = configured(environment, error);
        ASSERT_TRUE(config) << error;
        ASSERT_EQ(config->cards.size(), 1u);
        emu::Machine machine(*config);
        EXPECT_EQ(std::string(machine.env_get("ULTRASND")), "260,1,1,5,7");
        EXPECT_EQ(poke_and_peek(machine, 0x260, 0x7FFFF, 0x5A), 0x5A);
        EXPECT_EQ(poke_and_peek(machine, 0x260, 0x80000, 0x5A), c.at_512k);
    }
}

TEST(Gf1Card, MemorySizeMustBeWholeBanks) {
    // Zero, a part of a bank, too much memory and text with a unit must each fail with an error
    // that names the variable.
    for (const char* memory : {"0", "300", "2048", "1 MiB"}) {
        std::string error;
        EXPECT_FALSE(configured({{"TUNEKIT_CARDS", "gus"}, {"TUNEKIT_GUS_MEMORY", memory}}, error))
            << memory;
        EXPECT_NE(error.find("TUNEKIT_GUS_MEMORY"), std::string::npos) << memory;
    }
}

TEST(Gf1Card, PortsTakenByAnotherCardLeaveItOut) {
    emu::Machine machine(emu::test_config());
    emu::CardConfig card_config = emu::default_card(emu::CardKind::gus);
    // Both cards use one configuration and so want the same ports; the order of construction
    // decides which gets them.
    emu::Gf1Card first(card_config, machine.board());
    emu::Gf1Card second(card_config, machine.board());
    EXPECT_TRUE(first.ok());
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(machine.bus().owner(0x240), &first.gf1());
}

}  // namespace
