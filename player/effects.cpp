// The effects of a row, one handler per opcode in a table for each tracker's rules. Every
// handler is called on every tick of its row with the tick number, and decides itself what
// it does on the first tick and what on the others.
#include "modlib/track_reader.h"
#include "player/routine.h"
#include "player/waveform.h"

namespace {

using Handler = void (*)(Player&, Channel&, uint8_t argument, uint8_t tick);

constexpr uint8_t protracker_opcode(uint8_t effect) {
    return static_cast<uint8_t>(OP_PT_EFFECT_0 + effect);
}

uint8_t high(uint8_t value) {
    return static_cast<uint8_t>(value >> 4);
}
uint8_t low(uint8_t value) {
    return static_cast<uint8_t>(value & 15);
}

void remember(uint8_t& memory, uint8_t argument) {
    if (argument != 0) memory = argument;
}

// Periods per slide step: Scream Tracker 3's and XM's periods are four times finer than
// Protracker's, and the routine keeps Scream Tracker 3's in sixteenths besides.
int32_t slide_unit(const Player& player) {
    return protracker_periods(player.scale) ? 1 : 4 * period_fine_steps(player.scale);
}

void slide_period(Player& player, Channel& channel, int32_t delta) {
    if (channel.sample == nullptr) return;
    channel.period += delta;
    channel_clamp_period(player, channel);
}

void add_volume(Channel& channel, int16_t delta) {
    int16_t volume = static_cast<int16_t>(channel.volume + delta);
    if (volume < 0) volume = 0;
    if (volume > 64) volume = 64;
    channel.volume = volume;
}

void add_panning(Channel& channel, int16_t delta) {
    int16_t panning = static_cast<int16_t>(channel.panning + delta);
    if (panning < 0) panning = 0;
    if (panning > 255) panning = 255;
    channel.panning = static_cast<uint8_t>(panning);
}

// --- Pitch -------------------------------------------------------------------------------------

void arpeggio(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    remember(channel.arpeggio_memory, argument);
    const uint8_t value = channel.arpeggio_memory;
    // Fast Tracker 2 counts its ticks down from the speed, and steps the arpeggio by them.
    const uint8_t counted =
        player.rules == RULES_FAST && tick != 0 ? static_cast<uint8_t>(player.speed - tick) : tick;
    const uint8_t step = static_cast<uint8_t>(counted % 3);
    channel.arpeggio = step == 0 ? 0 : step == 1 ? high(value) : low(value);
}

void portamento_up(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    if (player.rules == RULES_FAST) remember(channel.slide_up, argument);
    const uint8_t speed = player.rules == RULES_FAST ? channel.slide_up : argument;
    if (tick != 0) slide_period(player, channel, -speed * slide_unit(player));
}

void portamento_down(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    if (player.rules == RULES_FAST) remember(channel.slide_down, argument);
    const uint8_t speed = player.rules == RULES_FAST ? channel.slide_down : argument;
    if (tick != 0) slide_period(player, channel, speed * slide_unit(player));
}

void tone_portamento_step(Player& player, Channel& channel, uint8_t tick) {
    if (tick == 0 || channel.sample == nullptr || channel.porta_target <= 0) return;
    const int32_t step = channel.porta_speed * slide_unit(player);
    if (channel.period < channel.porta_target) {
        channel.period += step;
        if (channel.period > channel.porta_target) channel.period = channel.porta_target;
    } else if (channel.period > channel.porta_target) {
        channel.period -= step;
        if (channel.period < channel.porta_target) channel.period = channel.porta_target;
    }
}

void tone_portamento(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    remember(channel.porta_speed, argument);
    tone_portamento_step(player, channel, tick);
}

// Vibrato swings by depth / 128 of the wave in Protracker periods, the magnitude rounded
// towards zero; Scream Tracker 3 swings by the same whole Protracker periods in its own.
// XM's periods take depth / 32 of it.
int32_t vibrato_offset(const Player& player, int32_t value, uint8_t depth) {
    switch (player.scale) {
        case SCALE_PROTRACKER:
        case SCALE_PC_PERIODS:
            return value * depth / 128;
        case SCALE_SCREAM:
            return value * depth / 128 * 4 * period_fine_steps(player.scale);
        default:
            return value * depth / 32;
    }
}

void vibrato_step(Player& player, Channel& channel, uint8_t tick) {
    // On the first tick of a row Protracker plays the plain period; Fast Tracker 2 leaves the
    // voice where the vibrato's last tick put it, unless a note starts; Scream Tracker 3
    // takes the swing of the wave's current place.
    if (tick == 0 && player.rules == RULES_PROTRACKER) return;
    if (tick == 0 && player.rules == RULES_FAST) {
        if (!channel.trigger) channel.period_offset = channel.last_period_offset;
        return;
    }
    const int32_t value = waveform_value(channel.vibrato_wave, channel.vibrato_position);
    channel.period_offset = vibrato_offset(player, value, channel.vibrato_depth);
    if (tick == 0) return;
    channel.vibrato_position =
        static_cast<uint8_t>((channel.vibrato_position + channel.vibrato_speed) & 63);
}

void vibrato(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    if (tick == 0) {
        if (high(argument) != 0) channel.vibrato_speed = high(argument);
        if (low(argument) != 0) channel.vibrato_depth = low(argument);
    }
    vibrato_step(player, channel, tick);
}

// Fast Tracker 2 leaves a running tremolo's last volume over the first tick of a row, unless
// the row sets the volume: a note, an instrument, or the volume column.
bool row_sets_volume(const Channel& channel) {
    if (channel.trigger || channel.row_instrument >= 0) return true;
    for (uint8_t i = 0; i < channel.operation_count; ++i) {
        const RowOperation op = channel.operations[i];
        if (op.opcode == protracker_opcode(0xC)) return true;
        if (op.opcode == protracker_opcode(0xE) &&
            (high(op.argument) == 0xA || high(op.argument) == 0xB))
            return true;
    }
    return false;
}

void tremolo_step(const Player& player, Channel& channel, uint8_t tick) {
    if (tick == 0) {
        if (player.rules == RULES_FAST && !row_sets_volume(channel))
            channel.volume_offset = channel.last_volume_offset;
        return;
    }
    const int32_t value = waveform_value(channel.tremolo_wave, channel.tremolo_position);
    channel.volume_offset = static_cast<int16_t>(value * channel.tremolo_depth >> 6);
    channel.tremolo_position =
        static_cast<uint8_t>((channel.tremolo_position + channel.tremolo_speed) & 63);
}

void tremolo(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    if (tick == 0) {
        if (high(argument) != 0) channel.tremolo_speed = high(argument);
        if (low(argument) != 0) channel.tremolo_depth = low(argument);
    }
    tremolo_step(player, channel, tick);
}

// --- Volume ------------------------------------------------------------------------------------

void protracker_volume_slide(Player&, Channel& channel, uint8_t argument, uint8_t tick) {
    if (tick == 0) return;
    add_volume(channel,
               high(argument) != 0 ? high(argument) : static_cast<int16_t>(-low(argument)));
}

void fast_volume_slide(Player&, Channel& channel, uint8_t argument, uint8_t tick) {
    remember(channel.volume_slide, argument);
    if (tick == 0) return;
    const uint8_t value = channel.volume_slide;
    add_volume(channel, high(value) != 0 ? high(value) : static_cast<int16_t>(-low(value)));
}

// Scream Tracker 3's D: x0 up, 0y down (down wins when both are given), xF and Fy fine on
// the first tick only; 0F and F0 slide by 15 on every tick, the first included.
void scream_volume_slide(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    remember(channel.volume_slide, argument);
    const uint8_t value = channel.volume_slide;
    const uint8_t up = high(value);
    const uint8_t down = low(value);
    if (down == 15 && up != 0) {
        if (tick == 0) add_volume(channel, up);
    } else if (up == 15 && down != 0) {
        if (tick == 0) add_volume(channel, static_cast<int16_t>(-down));
    } else if (tick != 0 || player.song->hints.fast_slides != 0 || value == 0x0F || value == 0xF0) {
        add_volume(channel, down == 0 ? up : static_cast<int16_t>(-down));
    }
}

// The volume slide that goes with 5 and 6: its own argument on Protracker, A's memory on XM.
void companion_volume_slide(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    const Handler slide = player.rules == RULES_FAST ? fast_volume_slide : protracker_volume_slide;
    slide(player, channel, argument, tick);
}

void portamento_volume_slide(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    tone_portamento_step(player, channel, tick);
    companion_volume_slide(player, channel, argument, tick);
}

void vibrato_volume_slide(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    vibrato_step(player, channel, tick);
    companion_volume_slide(player, channel, argument, tick);
}

// With the row's note held back by a note delay, its volume waits for it too: the note's
// instrument would otherwise put back its own.
void set_volume(Player&, Channel& channel, uint8_t argument, uint8_t tick) {
    if (tick == channel.delay_tick) channel.volume = argument > 64 ? 64 : argument;
}

// Scream Tracker 3's I: on for x + 1 ticks, off for y + 1.
void tremor(Player&, Channel& channel, uint8_t argument, uint8_t) {
    remember(channel.tremor, argument);
    const uint8_t on = static_cast<uint8_t>(high(channel.tremor) + 1);
    const uint8_t off = static_cast<uint8_t>(low(channel.tremor) + 1);
    channel.tremor_mute = channel.tremor_count >= on ? 1 : 0;
    channel.tremor_count = static_cast<uint8_t>((channel.tremor_count + 1) % (on + off));
}

// --- Panning -----------------------------------------------------------------------------------

void set_panning(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    if (tick != 0) return;
    if (player.rules == RULES_SCREAM) {
        // X: 0..0x80 across; 0xA4 (surround) and the rest play in the centre.
        channel.panning =
            argument <= 0x80 ? static_cast<uint8_t>(argument == 0x80 ? 255 : argument * 2) : 128;
    } else {
        channel.panning = argument;
    }
}

void panning_slide(Player&, Channel& channel, uint8_t argument, uint8_t tick) {
    remember(channel.panning_slide, argument);
    if (tick == 0) return;
    const uint8_t value = channel.panning_slide;
    add_panning(channel, high(value) != 0 ? high(value) : static_cast<int16_t>(-low(value)));
}

// --- Samples -----------------------------------------------------------------------------------

void sample_offset(Player&, Channel& channel, uint8_t argument, uint8_t tick) {
    remember(channel.sample_offset, argument);
    if (tick != 0 || channel.trigger == 0 || channel.sample == nullptr) return;
    const SongSample& sample = *channel.sample;
    uint32_t start = uint32_t{channel.sample_offset} << 8;
    if (start >= sample.length) {
        // Past the end: a looped sample plays its loop, a one-shot sample nothing.
        if ((sample.flags & 8) != 0 && sample.loop_start < sample.length) {
            start = sample.loop_start;
        } else {
            channel.trigger = 0;
            channel.position.playing = 0;
            return;
        }
    }
    channel.trigger_start = start;
    channel.position.frame = start;
}

void retrigger(Channel& channel) {
    if (channel.sample == nullptr || channel.sample->handle < 0 || channel.sample->length == 0)
        return;
    channel.trigger = 1;
    channel.trigger_start = 0;
    channel.position = SamplePosition{0, 0, 1};
}

// Volume changes of the multi-retrigger, by the high nibble.
void retrig_volume(Channel& channel, uint8_t change) {
    constexpr int8_t STEPS[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
    int16_t volume = channel.volume;
    switch (change) {
        case 6:
            volume = static_cast<int16_t>(volume * 2 / 3);
            break;
        case 7:
            volume = static_cast<int16_t>(volume / 2);
            break;
        case 14:
            volume = static_cast<int16_t>(volume * 3 / 2);
            break;
        case 15:
            volume = static_cast<int16_t>(volume * 2);
            break;
        default:
            volume = static_cast<int16_t>(volume + STEPS[change]);
            break;
    }
    channel.volume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
}

void multi_retrig(Player&, Channel& channel, uint8_t argument, uint8_t tick) {
    if (high(argument) != 0)
        channel.retrig = static_cast<uint8_t>((argument & 0xF0) | low(channel.retrig));
    if (low(argument) != 0)
        channel.retrig = static_cast<uint8_t>((channel.retrig & 0xF0) | low(argument));
    const uint8_t interval = low(channel.retrig);
    // The count runs through the first ticks of later rows too; only a note's own tick
    // starts it.
    if (interval == 0 || (tick == 0 && channel.trigger)) return;
    if (++channel.retrig_count < interval) return;
    channel.retrig_count = 0;
    retrigger(channel);
    retrig_volume(channel, high(channel.retrig));
}

// --- Song flow ---------------------------------------------------------------------------------

void position_jump(Player& player, Channel&, uint8_t argument, uint8_t tick) {
    if (tick != 0 || player.frame != 0) return;
    player.jump = 1;
    player.jump_order = argument;
    if (!player.pattern_break) player.break_row = 0;
}

void pattern_break(Player& player, Channel&, uint8_t argument, uint8_t tick) {
    if (tick != 0 || player.frame != 0) return;
    player.pattern_break = 1;
    player.break_row = static_cast<uint16_t>(high(argument) * 10 + low(argument));
}

void set_speed_or_tempo(Player& player, Channel&, uint8_t argument, uint8_t tick) {
    if (tick != 0 || argument == 0) return;
    (argument < 32 ? player.speed : player.tempo) = argument;
}

void scream_speed(Player& player, Channel&, uint8_t argument, uint8_t tick) {
    if (tick == 0 && argument != 0) player.speed = argument;
}

void scream_tempo(Player& player, Channel&, uint8_t argument, uint8_t tick) {
    if (tick == 0 && argument >= 32) player.tempo = argument;
}

// --- Scream Tracker 3's pitch slides: xx, Fx fine, Ex extra fine ------------------------------

void scream_slide(Player& player, Channel& channel, uint8_t argument, uint8_t tick, int32_t sign) {
    remember(channel.slide_down, argument);
    const uint8_t value = channel.slide_down;
    if (value >= 0xF0) {
        if (tick == 0) slide_period(player, channel, sign * low(value) * slide_unit(player));
    } else if (value >= 0xE0) {
        if (tick == 0) {
            slide_period(player, channel, sign * low(value) * period_fine_steps(player.scale));
        }
    } else if (tick != 0) {
        slide_period(player, channel, sign * value * slide_unit(player));
    }
}

void scream_slide_down(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    scream_slide(player, channel, argument, tick, 1);
}

void scream_slide_up(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    scream_slide(player, channel, argument, tick, -1);
}

// --- E: the extended effects, by the high nibble ----------------------------------------------

void fine_portamento(Player& player, Channel& channel, uint8_t value, uint8_t& memory, uint8_t tick,
                     int32_t sign) {
    if (player.rules == RULES_FAST) remember(memory, value);
    const uint8_t amount = player.rules == RULES_FAST ? memory : value;
    if (tick == 0 && player.frame % player.speed == 0) {
        slide_period(player, channel, sign * amount * slide_unit(player));
    }
}

void fine_volume(Player& player, Channel& channel, uint8_t value, uint8_t& memory, uint8_t tick,
                 int16_t sign) {
    if (player.rules == RULES_FAST) remember(memory, value);
    const uint8_t amount = player.rules == RULES_FAST ? memory : value;
    if (tick == 0) add_volume(channel, static_cast<int16_t>(sign * amount));
}

void set_finetune(Player& player, Channel& channel, uint8_t value) {
    // Scream Tracker 3 tunes by rate, which the song keeps per sample.
    if (player.rules == RULES_SCREAM) return;
    channel.tuning =
        protracker_periods(player.scale) ? value : static_cast<int16_t>((value - 8) * 16);
    if (channel.trigger) channel.period = channel_key_period(player, channel, channel.key);
}

void pattern_loop(Player& player, Channel& channel, uint8_t value) {
    if (value == 0) {
        channel.loop_row = player.row;
        return;
    }
    if (channel.loop_count == 0) {
        channel.loop_count = value;
    } else if (--channel.loop_count == 0) {
        return;
    }
    player.loop_jump = 1;
    player.loop_row = channel.loop_row;
}

void note_cut(Player& player, Channel& channel, uint8_t value, uint8_t tick) {
    if (tick != value) return;
    channel.volume = 0;
    if (player.rules == RULES_SCREAM && value != 0) channel.position.playing = 0;
}

void note_retrigger(Channel& channel, uint8_t value, uint8_t tick) {
    if (value == 0) return;
    if (tick == 0 && channel.trigger) return;  // the row's own note has just started
    if (tick % value == 0) retrigger(channel);
}

void pattern_delay(Player& player, uint8_t value, uint8_t tick) {
    if (tick != 0 || player.frame != 0 || player.delay_set) return;
    player.delay_set = 1;
    player.row_delay = value;
}

void extended(Player& player, Channel& channel, uint8_t argument, uint8_t tick) {
    const uint8_t value = low(argument);
    const bool first = tick == 0;
    switch (high(argument)) {
        case 0x1:
            fine_portamento(player, channel, value, channel.fine_slide_up, tick, -1);
            break;
        case 0x2:
            fine_portamento(player, channel, value, channel.fine_slide_down, tick, 1);
            break;
        case 0x3:
            channel.glissando = value;
            break;
        case 0x4:
            channel.vibrato_wave = value;
            break;
        case 0x5:
            if (first) set_finetune(player, channel, value);
            break;
        case 0x6:
            if (first && player.frame == 0) pattern_loop(player, channel, value);
            break;
        case 0x7:
            channel.tremolo_wave = value;
            break;
        case 0x8:
            if (first) channel.panning = static_cast<uint8_t>(value * 17);
            break;
        case 0x9:
            note_retrigger(channel, value, tick);
            break;
        case 0xA:
            fine_volume(player, channel, value, channel.fine_volume_up, tick, 1);
            break;
        case 0xB:
            fine_volume(player, channel, value, channel.fine_volume_down, tick, -1);
            break;
        case 0xC:
            note_cut(player, channel, value, tick);
            break;
        case 0xE:
            pattern_delay(player, value, tick);
            break;
        default:
            break;  // filter, note delay (taken when the row is read), invert loop
    }
}

// A key off written as an effect (XM's K) behind the row's note.
void key_off_effect(Player& player, Channel& channel, uint8_t, uint8_t tick) {
    if (tick != 0) return;
    channel.key_off = 1;
    const SongInstrument* instrument = channel.instrument_record;
    if (instrument == nullptr || (instrument->volume_envelope.flags & ENVELOPE_ON) == 0 ||
        player.rules != RULES_FAST) {
        channel.volume = 0;
    }
}

void ignore(Player&, Channel&, uint8_t, uint8_t) {}

// Tables by opcode: 0, note (a key off behind a note), instrument, Protracker 0..F, then
// the Scream Tracker and XM opcodes.
struct HandlerTable {
    Handler by_opcode[OPCODE_COUNT];
};

// The other trackers read Protracker's table but for one opcode.
constexpr HandlerTable but_for(HandlerTable table, uint8_t opcode, Handler handler) {
    table.by_opcode[opcode] = handler;
    return table;
}

constexpr HandlerTable PROTRACKER_HANDLERS = {{ignore,
                                               key_off_effect,
                                               ignore,
                                               arpeggio,
                                               portamento_up,
                                               portamento_down,
                                               tone_portamento,
                                               vibrato,
                                               portamento_volume_slide,
                                               vibrato_volume_slide,
                                               tremolo,
                                               set_panning,
                                               sample_offset,
                                               protracker_volume_slide,
                                               position_jump,
                                               set_volume,
                                               pattern_break,
                                               extended,
                                               set_speed_or_tempo,
                                               scream_speed,
                                               scream_volume_slide,
                                               scream_slide_down,
                                               scream_slide_up,
                                               tremor,
                                               multi_retrig,
                                               scream_tempo,
                                               fast_volume_slide,
                                               panning_slide}};

// Scream Tracker 3: its loader writes R (tremolo) as Protracker 6 and K and L as 4 or 3 with
// 0 beside D, so 6 is a tremolo here and 3 and 4 with 0 carry on with their memories.
constexpr HandlerTable SCREAM_HANDLERS =
    but_for(PROTRACKER_HANDLERS, protracker_opcode(6), tremolo);

constexpr HandlerTable FAST_HANDLERS =
    but_for(PROTRACKER_HANDLERS, protracker_opcode(0xA), fast_volume_slide);

constexpr const HandlerTable* RULE_TABLES[] = {&PROTRACKER_HANDLERS, &SCREAM_HANDLERS,
                                               &FAST_HANDLERS};

}  // namespace

void effects_run(Player& player, Channel& channel, uint8_t tick) {
    const HandlerTable& table = *RULE_TABLES[player.rules];
    for (uint8_t i = 0; i < channel.operation_count; ++i) {
        const RowOperation op = channel.operations[i];
        table.by_opcode[op.opcode](player, channel, op.argument, tick);
    }
}

bool row_has_tone_portamento(const Player&, const Channel& channel) {
    for (uint8_t i = 0; i < channel.operation_count; ++i) {
        const uint8_t opcode = channel.operations[i].opcode;
        if (opcode == protracker_opcode(3) || opcode == protracker_opcode(5)) return true;
    }
    return false;
}

uint8_t row_note_delay(const Player&, const Channel& channel) {
    for (uint8_t i = 0; i < channel.operation_count; ++i) {
        const RowOperation op = channel.operations[i];
        if (op.opcode == protracker_opcode(0xE) && high(op.argument) == 0xD)
            return low(op.argument);
    }
    return 0;
}
