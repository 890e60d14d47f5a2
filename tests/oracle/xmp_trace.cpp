#include "oracle/xmp_trace.h"

#include <xmp.h>

#include <algorithm>
#include <memory>
#include <string_view>

// How libxmp's frame information maps onto the trace (checked on generated one-note songs
// of each format, see oracle_mapping_test):
// - Channels: channel_info[i] for i below the module's channel count is pattern channel i;
//   MOD, S3M and XM have no new-note actions, so no virtual channel ever stands in between.
// - note: libxmp counts keys with Protracker's period 428, S3M's C-4 and XM's C-4 all at 60;
//   the trace counts them at 48. Key 255 means no note yet. After an XM key-off the key
//   stays the note that was keyed off, and under a tone portamento the note that sounds,
//   as in the trace. A row's note that starts again the key already held changes no key:
//   on such ticks the note is the row's event's (libxmp counts event notes from 1).
// - ins: from 0 like the trace; 255 means none yet; taken from the row as the note is.
// - vol: libxmp reports (final volume >> 4), the volume after envelope, fade-out, global
//   volume and its master volume (left at 100 %) on a 0..1024 scale, so 0..64 rounded
//   down; a voice whose one-shot sample ended reports 0.
// - freq: libxmp reports an Amiga-style period times 4096 for every format, linear XM
//   included; its mixer plays period 428 at the module's C-4 rate, so Hz is
//   428 * rate / period. The rate is the PAL 8287 for Amiga trackers' MODs and 8363
//   wherever libxmp takes the module for a PC tracker's (see c4_rate).
// - pan: 0..255 with the stereo separation set to 100 %.
// - Positions: pos, pattern, row, frame (counting on through a pattern delay), speed, bpm.

namespace {

// The audio is never listened to, but libxmp cuts each tick to whole samples: at 48 kHz a
// tick is off its length by under 0.2 %, so a one-shot sample ends in the tick it should.
constexpr int XMP_RATE = 48000;
constexpr int NO_KEY = 255;
constexpr int NO_INSTRUMENT = 255;
constexpr int KEY_OFFSET = 12;
constexpr int EVENT_NOTE_OFFSET = 13;
constexpr int EVENT_LAST_NOTE = 120;  // above: key off, cut and fade
// libxmp's effect numbers, the same for all three formats' events.
constexpr uint8_t FX_TONEPORTA = 0x03;
constexpr uint8_t FX_TONE_VSLIDE = 0x05;
constexpr uint8_t FX_EXTENDED = 0x0E;
constexpr uint8_t EX_NOTE_DELAY = 0x0D;
constexpr double C4_PERIOD = 428.0;
constexpr double PAL_C4_RATE = 8287.0;
constexpr double NTSC_C4_RATE = 8363.0;

struct ContextFree {
    void operator()(char* context) const noexcept {
        if (xmp_get_player(context, XMP_PLAYER_STATE) == XMP_STATE_PLAYING) {
            xmp_end_player(context);
        }
        if (xmp_get_player(context, XMP_PLAYER_STATE) != XMP_STATE_UNLOADED) {
            xmp_release_module(context);
        }
        xmp_free_context(context);
    }
};
using XmpContext = std::unique_ptr<char, ContextFree>;

// libxmp plays a MOD at the PAL rate only when it takes it for an Amiga tracker's 4-channel
// song; FastTracker, TakeTracker, Mod's Grave and Scream Tracker MODs and every MOD of
// more than 4 channels get the PC trackers' 8363 Hz, as do S3M and XM.
double c4_rate(ModuleFormat format, std::string_view type, int channels) {
    if (format != ModuleFormat::MOD || channels > 4) return NTSC_C4_RATE;
    for (std::string_view pc_tracker :
         {"Fast Tracker", "Take Tracker", "Mod's Grave", "Scream Tracker"}) {
        if (type.starts_with(pc_tracker)) return NTSC_C4_RATE;
    }
    return PAL_C4_RATE;
}

// The note a channel holds in the trace's sense, followed from tick to tick.
struct HeldNote {
    int note = -1;
    int key = NO_KEY;
    int instrument = -1;
    int xmp_instrument = NO_INSTRUMENT;
};

bool real_note(const xmp_event& event) {
    return event.note >= 1 && event.note <= EVENT_LAST_NOTE;
}

// The frame on which the row's note starts: a note delay's, else the first.
int start_frame(const xmp_event& event) {
    const auto delay = [](uint8_t effect, uint8_t data) {
        return effect == FX_EXTENDED && (data >> 4) == EX_NOTE_DELAY ? data & 15 : 0;
    };
    return std::max(delay(event.fxt, event.fxp), delay(event.f2t, event.f2p));
}

bool slides_to_its_note(const xmp_event& event) {
    const auto porta = [](uint8_t effect) {
        return effect == FX_TONEPORTA || effect == FX_TONE_VSLIDE;
    };
    return porta(event.fxt) || porta(event.f2t);
}

// The trace holds the row's note and instrument from the tick the note starts on, also when
// they equal what libxmp holds already; a tone portamento keeps the sounding note and
// instrument. Between rows both follow libxmp's own.
void follow_held(const xmp_channel_info& info, int frame, int instruments, HeldNote& held) {
    if (info.note != held.key) {
        held.key = info.note;
        held.note = info.note == NO_KEY ? -1 : info.note - KEY_OFFSET;
    }
    if (info.instrument != held.xmp_instrument) {
        held.xmp_instrument = info.instrument;
        held.instrument = info.instrument == NO_INSTRUMENT ? -1 : info.instrument;
    }
    if (frame != start_frame(info.event) || slides_to_its_note(info.event)) return;
    if (real_note(info.event)) held.note = info.event.note - EVENT_NOTE_OFFSET;
    if (info.event.ins >= 1 && info.event.ins <= instruments) held.instrument = info.event.ins - 1;
}

ChannelTick channel_tick(const xmp_channel_info& info, double rate, int frame, int instruments,
                         HeldNote& held) {
    follow_held(info, frame, instruments, held);
    ChannelTick channel;
    channel.note = held.note;
    channel.instrument = held.instrument;
    channel.volume = info.volume;
    channel.frequency = info.period == 0 ? 0.0 : C4_PERIOD * rate * 4096.0 / info.period;
    channel.panning = info.pan;
    return channel;
}

TickRecord tick_record(const xmp_frame_info& frame, double rate, int instruments,
                       std::vector<HeldNote>& held) {
    TickRecord tick;
    tick.order = frame.pos;
    tick.pattern = frame.pattern;
    tick.row = frame.row;
    tick.frame = frame.frame;
    tick.speed = frame.speed;
    tick.tempo = frame.bpm;
    tick.channels.reserve(held.size());
    for (size_t i = 0; i < held.size(); ++i) {
        tick.channels.push_back(
            channel_tick(frame.channel_info[i], rate, frame.frame, instruments, held[i]));
    }
    return tick;
}

}  // namespace

std::optional<TickTrace> xmp_tick_trace(const std::vector<uint8_t>& file, ModuleFormat format,
                                        uint32_t max_ticks, std::string& error) {
    XmpContext context(xmp_create_context());
    if (!context) {
        error = "libxmp: no context";
        return std::nullopt;
    }
    if (xmp_load_module_from_memory(context.get(), file.data(), static_cast<long>(file.size())) !=
        0) {
        error = "libxmp cannot load the file";
        return std::nullopt;
    }
    if (xmp_start_player(context.get(), XMP_RATE, 0) != 0) {
        error = "libxmp cannot start playing";
        return std::nullopt;
    }
    (void)xmp_set_player(context.get(), XMP_PLAYER_MIX, 100);
    (void)xmp_set_player(context.get(), XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);

    xmp_module_info module{};
    xmp_get_module_info(context.get(), &module);
    const int channels = module.mod->chn;
    const double rate = c4_rate(format, module.mod->type, channels);

    TickTrace trace;
    std::vector<HeldNote> held(channels);
    auto frame = std::make_unique<xmp_frame_info>();
    while (trace.ticks.size() < max_ticks && xmp_play_frame(context.get()) == 0) {
        xmp_get_frame_info(context.get(), frame.get());
        // The loop count rises on the first tick of the song's repeat: the song ended before.
        if (frame->loop_count > 0) break;
        trace.song_ms = frame->total_time;
        trace.ticks.push_back(tick_record(*frame, rate, module.mod->ins, held));
    }
    return trace;
}
