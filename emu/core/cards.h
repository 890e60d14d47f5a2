// The sound cards a machine is configured with and the configuration each uses. Each is a Card
// (ports, DMA, IRQ, output) built from its CardConfig by make_card, and the machine sets
// "BLASTER" or "ULTRASND" from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emu/host/audio.h"

namespace emu {

// sb2 answers DSP version 2.00, sb201 the later 2.01 with high-speed transfers.
enum class CardKind : uint8_t { sb1, sb2, sb201, sbpro, sb16, gus };

struct CardConfig {
    CardKind kind;
    uint16_t base;
    uint8_t irq;
    uint8_t dma;       // the Sound Blaster's 8-bit channel; the Ultrasound's playback channel
    uint8_t high_dma;  // the SB16's 16-bit channel; the Ultrasound's recording channel
    uint8_t midi_irq;  // the Ultrasound's MIDI interrupt
    uint16_t memory_kib = 1024;  // the Ultrasound's card memory: 256, 512, 768 or 1024
};

[[nodiscard]] bool is_sound_blaster(CardKind kind);
// The configuration a card has unless the user gives another.
[[nodiscard]] CardConfig default_card(CardKind kind);
// "A220 I5 D1 H5 T6" for a Sound Blaster, "240,3,3,11,11" for an Ultrasound.
[[nodiscard]] std::string card_environment_value(const CardConfig& card);
[[nodiscard]] const char* card_environment_name(const CardConfig& card);
// Reads a configuration in the same notation as the environment value, over the defaults;
// null when the text is malformed.
[[nodiscard]] std::optional<CardConfig> parse_card_config(CardKind kind, const std::string& text);

struct Board;

// A card plugged into the machine: it claims its ports on the bus in its constructor, pulls
// from its DMA channel, raises its IRQ on the PIC, schedules itself for its own deadlines,
// and renders into the AudioOutput as an AudioSource.
class Card : public AudioSource {
  public:
    [[nodiscard]] virtual const CardConfig& card_config() const = 0;
    // Completes a recording of the card's own; returns why it could not all be written, or
    // nothing.
    [[nodiscard]] virtual std::string finish_recording() { return {}; }
};

// The card device for `card_config`, or null when one of its ports is taken.
[[nodiscard]] std::unique_ptr<Card> make_card(const CardConfig& card_config, Board& board);

}  // namespace emu
