/*
 * Supplies each card kind's default settings, converts settings to the environment text and back,
 * and builds the card device. The code splits on is_sound_blaster because the notations differ:
 * lettered fields in any order for one family, five numbers in fixed order for the other. Parsing
 * starts from default_card, so a lettered field that is left out keeps its default.
 */
#include "emu/core/cards.h"

#include <cstdio>
#include <cstdlib>

#include "emu/chips/gf1_card.h"
#include "emu/chips/sound_blaster.h"

namespace emu {

bool is_sound_blaster(CardKind kind) {
    // A kind added to CardKind counts as a Sound Blaster here unless it is excluded too, and then
    // needs its own entry in the T table below.
    return kind != CardKind::gus;
}

CardConfig default_card(CardKind kind) {
    // The values follow the field order of CardConfig: base, irq, dma, high_dma, midi_irq. The
    // environment text puts both DMA channels before the interrupts.
    if (kind == CardKind::gus) return CardConfig{kind, 0x240, 11, 3, 3, 11};
    return CardConfig{kind, 0x220, 5, 1, static_cast<uint8_t>(kind == CardKind::sb16 ? 5 : 0), 0};
}

const char* card_environment_name(const CardConfig& card) {
    return is_sound_blaster(card.kind) ? "BLASTER" : "ULTRASND";
}

std::string card_environment_value(const CardConfig& card) {
    char text[64];
    if (!is_sound_blaster(card.kind)) {
        std::snprintf(text, sizeof text, "%X,%u,%u,%u,%u", card.base, card.dma, card.high_dma,
                      card.irq, card.midi_irq);
        return text;
    }
    // T: 1 = 1.x, 3 = 2.0, 4 = Pro, 6 = 16, as the cards' own setup programs write it.
    static const int types[] = {1, 3, 3, 4, 6};
    // The table is indexed by the enum's value, so it must keep the order of CardKind: sb2 and
    // sb201 are 1 and 2, and both give 3. The Ultrasound, which would index past its end, has
    // returned above.
    int type = types[static_cast<int>(card.kind)];
    if (card.kind == CardKind::sb16) {
        std::snprintf(text, sizeof text, "A%X I%u D%u H%u T%d", card.base, card.irq, card.dma,
                      card.high_dma, type);
    } else {
        std::snprintf(text, sizeof text, "A%X I%u D%u T%d", card.base, card.irq, card.dma, type);
    }
    return text;
}

namespace {

bool parse_number(const std::string& text, size_t& at, int radix, unsigned long& value) {
    const char* begin = text.c_str() + at;
    char* end = nullptr;
    value = std::strtoul(begin, &end, radix);
    if (end == begin) return false;
    at += static_cast<size_t>(end - begin);
    return true;
}

std::optional<CardConfig> parse_blaster(CardConfig card, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        // Clearing bit 0x20 makes a lower-case letter upper case. It would also turn a space into
        // 0, so the test for a space looks at the unchanged character.
        char letter = static_cast<char>(text[at] & ~0x20);
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        ++at;
        unsigned long value = 0;
        // Hexadecimal reading takes in letters up to F, so the base needs a space after it:
        // "A220D1" reads as 0x220D1, exceeds 0xFFFF and is refused.
        if (!parse_number(text, at, letter == 'A' ? 16 : 10, value) || value > 0xFFFF)
            return std::nullopt;
        switch (letter) {
            case 'A':
                card.base = static_cast<uint16_t>(value);
                break;
            case 'I':
                card.irq = static_cast<uint8_t>(value);
                break;
            case 'D':
                card.dma = static_cast<uint8_t>(value);
                break;
            case 'H':
                card.high_dma = static_cast<uint8_t>(value);
                break;
            default:
                break;  // T, M, P: the kind comes from the card list
        }
    }
    return card;
}

std::optional<CardConfig> parse_ultrasnd(CardConfig card, const std::string& text) {
    unsigned long fields[5];
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        if (!parse_number(text, at, i == 0 ? 16 : 10, fields[i]) || fields[i] > 0xFFFF)
            return std::nullopt;
        // The length is checked before the comma is read and stepped over. The fifth number has no
        // comma after it; the text must end there.
        if (i < 4 && (at >= text.size() || text[at++] != ',')) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    card.base = static_cast<uint16_t>(fields[0]);
    card.dma = static_cast<uint8_t>(fields[1]);
    card.high_dma = static_cast<uint8_t>(fields[2]);
    card.irq = static_cast<uint8_t>(fields[3]);
    card.midi_irq = static_cast<uint8_t>(fields[4]);
    return card;
}

}  // namespace

std::optional<CardConfig> parse_card_config(CardKind kind, const std::string& text) {
    CardConfig card = default_card(kind);
    // Empty text means the defaults; parse_ultrasnd would refuse it for lack of a first number.
    if (text.empty()) return card;
    return is_sound_blaster(kind) ? parse_blaster(card, text) : parse_ultrasnd(card, text);
}

std::unique_ptr<Card> make_card(const CardConfig& card_config, Board& board) {
    if (is_sound_blaster(card_config.kind)) {
        auto card = std::make_unique<SoundBlaster>(card_config, board);
        // A card that is not ok is destroyed on leaving this block, and the caller gets null.
        if (card->ok()) return card;
    }
    if (card_config.kind == CardKind::gus) {
        auto card = std::make_unique<Gf1Card>(card_config, board, card_config.memory_kib);
        if (card->ok()) return card;
    }
    return nullptr;
}

}  // namespace emu
