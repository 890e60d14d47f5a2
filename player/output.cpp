// Each tick's results per channel: the period with its vibrato and arpeggio turned into a
// frequency, the volume through tremolo, envelope, fadeout and global volume, the panning
// through its envelope; then the voice, and the sample position that tells when a sample
// without a loop has played to its end.
#include "modlib/sample_info.h"
#include "player/routine.h"
#include "sound/voice.h"

namespace {

constexpr uint32_t FADEOUT_FULL = 32768;
constexpr uint32_t HIGHEST_FOLLOWED_HZ = 6000000;  // keeps the step per tick in 32 bits

// Glissando: a tone portamento heard in semitones, at the first note of the channel's sample
// whose period is not above the slide's (periods fall as notes rise).
int32_t semitone_period(const Player& player, const Channel& channel, int32_t period) {
    int16_t low = 0;
    int16_t high = 119;
    while (low < high) {
        const auto middle = static_cast<int16_t>((low + high) / 2);
        if (channel_key_period(player, channel, middle) > period) {
            low = static_cast<int16_t>(middle + 1);
        } else {
            high = middle;
        }
    }
    return channel_key_period(player, channel, low);
}

int32_t heard_period(const Player& player, const Channel& channel) {
    if (channel.glissando != 0 && row_has_tone_portamento(player, channel)) {
        return semitone_period(player, channel, channel.period);
    }
    return channel.period;
}

int32_t arpeggio_period(const Player& player, const Channel& channel) {
    if (channel.arpeggio == 0) return heard_period(player, channel);
    if (player.scale == SCALE_XM_LINEAR) return channel.period - channel.arpeggio * 64;
    // On the period scales the arpeggio plays the table's note, off the slid period by as
    // much as the note's own period is.
    const int32_t base = channel_key_period(player, channel, channel.key);
    const int32_t shifted =
        channel_key_period(player, channel, static_cast<int16_t>(channel.key + channel.arpeggio));
    return channel.period + (shifted - base);
}

uint8_t final_volume(const Player& player, const Channel& channel) {
    if (channel.sample == nullptr || !channel.position.playing || channel.tremor_mute) return 0;
    int32_t volume = channel.volume + channel.volume_offset;
    if (volume < 0) volume = 0;
    if (volume > 64) volume = 64;
    if (player.rules == RULES_FAST) {
        volume = volume * channel.volume_envelope.value >> 8;
        volume = static_cast<int32_t>(volume * uint32_t{channel.fadeout} / FADEOUT_FULL);
    }
    return static_cast<uint8_t>(volume * player.global_volume / 64);
}

uint8_t final_panning(const Player& player, const Channel& channel) {
    const int32_t panning = channel.panning;
    if (player.rules != RULES_FAST) return channel.panning;
    const int32_t swing = channel.panning_envelope.value - 128;  // -128..128
    const int32_t room = 128 - (panning >= 128 ? panning - 128 : 128 - panning);
    const int32_t result = panning + swing * room / 128;
    return static_cast<uint8_t>(result < 0 ? 0 : result > 255 ? 255 : result);
}

// Scream Tracker 3 slides its period down to 0, which cuts the channel, but gives the card
// no period below 64 (in sixteenths here), whatever the note, rate or vibrato asks. The
// later trackers that write S3Ms play on above that.
int32_t scream_sounding_period(const Player& player, int32_t period) {
    constexpr int32_t LOWEST = 64 * 16;
    constexpr int32_t HIGHEST = 32767 * 16;
    constexpr uint16_t SCREAM_TRACKER_3 = 1;
    if ((player.song->hints.tracker_version >> 12) != SCREAM_TRACKER_3) return period;
    return period < LOWEST ? LOWEST : period > HIGHEST ? HIGHEST : period;
}

}  // namespace

void output_compute(Player& player, Channel& channel) {
    channel.out_panning = final_panning(player, channel);
    channel.out_volume = final_volume(player, channel);
    if (channel.sample == nullptr) return;
    if (player.scale == SCALE_SCREAM && channel.period <= 0) {
        channel.out_volume = 0;
        channel.out_frequency_mhz = 0;
        return;
    }
    int32_t period = arpeggio_period(player, channel) + channel.period_offset +
                     auto_vibrato_offset(player, channel);
    if (player.scale == SCALE_SCREAM) period = scream_sounding_period(player, period);
    if (period < 1) period = 1;
    channel.out_frequency_mhz = period_frequency_mhz(player.scale, period);
}

void output_to_voice(const Player&, Channel& channel, uint8_t voice) {
    const SongSample* sample = channel.sample;
    if (channel.trigger && sample != nullptr) {
        voice_play(voice, sample->handle, channel.trigger_start, sample->length, sample->loop_start,
                   sample->loop_end, sample->flags);
    }
    voice_set_frequency(voice, (channel.out_frequency_mhz + 500) / 1000);
    voice_set_volume(voice, channel.out_volume);
    voice_set_panning(voice, channel.out_panning);
}

void output_advance_sample(const Player& player, Channel& channel) {
    SamplePosition& position = channel.position;
    const SongSample* sample = channel.sample;
    if (!position.playing || sample == nullptr) return;
    uint32_t hz = channel.out_frequency_mhz / 1000;
    if (hz > HIGHEST_FOLLOWED_HZ) hz = HIGHEST_FOLLOWED_HZ;
    // A tick lasts 2.5 / tempo seconds: 640 / tempo in 1/256 frames per hertz.
    const uint32_t step = hz * 640u / player.tempo + position.fraction;
    position.frame += step >> 8;
    position.fraction = static_cast<uint8_t>(step & 255);
    const bool loops = (sample->flags & SAMPLE_LOOP) != 0 &&
                       sample->loop_end > sample->loop_start && sample->loop_end <= sample->length;
    if (loops) {
        if (position.frame >= sample->loop_end) {
            const uint32_t span = sample->loop_end - sample->loop_start;
            position.frame = sample->loop_start + (position.frame - sample->loop_start) % span;
        }
    } else if (position.frame >= sample->length) {
        position.playing = 0;
    }
}
