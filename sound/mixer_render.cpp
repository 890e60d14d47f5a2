#include "modlib/sample_info.h"
#include "sound/driver.h"
#include "sound/ems.h"
#include "sound/mixer.h"
#include "sound/mixer_loop.h"
#include "sound/mixer_slots.h"
#include "sound/mixer_tables.h"
#include "sound/voice.h"

namespace {

// One chunk of mixed frames, in 16-bit words for every format.
uint16_t mix_buffer[MIXER_CHUNK_FRAMES * 2];

// Where one run may read: offsets first .. last - 1 of one segment, that is the rest of the
// mapped EMS page, or the 64 KiB addressing window from the paragraph of the position.
struct Window {
    uint16_t segment;
    uint16_t first;  // offset of the byte at the voice's position
    uint32_t last;   // one past the last readable offset, at most 65536
};

Window source_window(const SampleSlot& slot, uint32_t position) {
    if (slot.kind == SlotKind::ems) {
        ems_map(slot.ems_handle, static_cast<uint16_t>(position / EMS_PAGE_SIZE), 0);
        return Window{ems_page_frame, static_cast<uint16_t>(position % EMS_PAGE_SIZE),
                      EMS_PAGE_SIZE};
    }
    FarPtr source = far_add(FarPtr{slot.segment, 0}, position);
    return Window{source.segment, source.offset, 0x10000};
}

uint8_t clamped_volume(uint8_t volume) {
    return volume < MIXER_MAX_VOLUME ? volume : MIXER_MAX_VOLUME;
}

// 16.16 step per output frame, frequency * 65536 / rate, in 32-bit arithmetic.
uint32_t increment_for(uint32_t frequency, uint16_t rate) {
    if (rate == 0) return 0;
    return ((frequency / rate) << 16) + ((frequency % rate) << 16) / rate;
}

void prepare_voice(Voice& voice, bool stereo) {
    if (voice.kick) {
        voice.position = voice.start;
        voice.fraction = 0;
        voice.active = 1;
        voice.kick = 0;
    }
    voice.increment = increment_for(voice.frequency, mixing_rate);
    uint8_t volume = clamped_volume(voice.volume);
    if (stereo) {
        voice.left_table = volume_table(static_cast<uint8_t>((255 - voice.panning) * volume / 255));
        voice.right_table = volume_table(static_cast<uint8_t>(volume * voice.panning / 255));
    } else {
        voice.left_table = volume_table(volume);
    }
}

void stop_voice(Voice& voice) {
    voice.position = 0;
    voice.fraction = 0;
    voice.active = 0;
}

// Where the voice's stretch ends: its loop end or its size.
uint32_t voice_end(const Voice& voice) {
    return (voice.flags & SAMPLE_LOOP) ? voice.loop_end : voice.size;
}

// Where the voice's playable stretch ends, never past the sample that is loaded.
uint32_t play_end(const Voice& voice, const SampleSlot& slot) {
    uint32_t end = voice_end(voice);
    return end < slot.length ? end : slot.length;
}

// Moves the voice back into its playable stretch: a loop goes back to its start, anything
// else ends. A loop whose start is not below its end cannot be played and ends the voice.
bool wrap_or_end(Voice& voice, uint32_t end) {
    if (voice.position < end) return true;
    if ((voice.flags & SAMPLE_LOOP) && voice.loop_start < end) {
        voice.position = voice.loop_start;
        return true;
    }
    stop_voice(voice);
    return false;
}

// The number of frames whose step still reads below offset `last`, counted from `step`
// (which lies below it): the largest such step is last * 65536 - 1, which fits 32 bits for
// `last` up to 65536.
uint32_t frames_before(uint32_t last, uint32_t step, uint32_t increment) {
    uint32_t largest_step = ((last - 1) << 16) + 0xFFFFu;
    return (largest_step - step) / increment + 1;
}

template <typename Format>
void mix_voice(Voice& voice, uint16_t frames) {
    // A voice too slow to move would divide by zero below; it stays silent where it is.
    if (voice.increment == 0) return;
    uint16_t* mix = mix_buffer;
    uint32_t left = frames;
    while (left > 0) {
        const SampleSlot* slot = slot_of(voice.handle);
        // A voice whose sample is gone still ends or wraps first; its window is then empty.
        uint32_t end = slot ? play_end(voice, *slot) : voice_end(voice);
        if (!wrap_or_end(voice, end)) return;
        if (!slot) {
            voice.active = 0;
            return;
        }
        Window window = source_window(*slot, voice.position);
        uint32_t to_end = end - voice.position;
        uint32_t last = to_end < window.last - window.first ? window.first + to_end : window.last;
        uint32_t start = static_cast<uint32_t>(window.first) << 16 | voice.fraction;
        uint32_t run = frames_before(last, start, voice.increment);
        if (run > left) run = left;
        uint32_t step =
            mix_run<Format>(mix, run, window.segment, start, voice.increment,
                            volume_tables_segment(), voice.left_table, voice.right_table);
        // The step after the last frame may carry past 2^32 (a window ending at offset
        // 65536); it carried when the result fell below one increment.
        uint32_t reached = (step >> 16) + (step < voice.increment ? 0x10000u : 0);
        voice.position += reached - window.first;
        voice.fraction = static_cast<uint16_t>(step);
        mix += run * Format::channels;
        left -= run;
    }
}

template <typename Format>
void mix_chunk(uint16_t frames, uint8_t voices_in_use) {
    uint16_t words = static_cast<uint16_t>(frames * Format::channels);
    uint16_t bias = Format::wide ? 0 : OUTPUT8_BIAS;
    for (uint16_t i = 0; i < words; ++i) mix_buffer[i] = bias;
    for (uint8_t number = 0; number < voices_in_use; ++number) {
        if (voices[number].active) mix_voice<Format>(voices[number], frames);
    }
}

// The sum of the voices always lies inside the table for the voice_count the tables were
// built for; the mask keeps a voice_count raised since mixer_start from reading past it.
uint16_t output8_index(uint16_t sum) {
    return sum & (OUTPUT8_TABLE_SIZE - 1);
}

// `destination` is normalised, and a chunk is at most 7200 bytes, so its offset never wraps.
template <typename Format>
void write_chunk(FarPtr destination, uint16_t frames) {
    uint16_t words = static_cast<uint16_t>(frames * Format::channels);
    if constexpr (Format::wide) {
        for (uint16_t i = 0; i < words; ++i) {
            far_write16(
                FarPtr{destination.segment, static_cast<uint16_t>(destination.offset + 2 * i)},
                mix_buffer[i]);
        }
    } else {
        FarPtr table = output8_table();
        for (uint16_t i = 0; i < words; ++i) {
            uint8_t byte = far_read8(FarPtr{table.segment, output8_index(mix_buffer[i])});
            far_write8(FarPtr{destination.segment, static_cast<uint16_t>(destination.offset + i)},
                       byte);
        }
    }
}

template <typename Format>
void render_frames(FarPtr destination, uint16_t frames, uint8_t voices_in_use) {
    constexpr uint16_t frame_bytes = (Format::wide ? 2 : 1) * Format::channels;
    uint32_t done = 0;
    while (frames > 0) {
        uint16_t n = frames < MIXER_CHUNK_FRAMES ? frames : MIXER_CHUNK_FRAMES;
        mix_chunk<Format>(n, voices_in_use);
        write_chunk<Format>(far_add(destination, done), n);
        done += static_cast<uint32_t>(n) * frame_bytes;
        frames = static_cast<uint16_t>(frames - n);
    }
}

}  // namespace

uint16_t mixer_render(FarPtr destination, uint16_t byte_count) {
    uint16_t frame_bytes = mixer_frame_bytes(mode_flags);
    uint16_t frames = static_cast<uint16_t>(byte_count / frame_bytes);
    uint8_t voices_in_use = voice_count < VOICE_TABLE_SIZE ? voice_count : VOICE_TABLE_SIZE;
    int16_t saved_handle = mixer_ems_handle;
    // The status is not needed: a failed save leaves nothing to restore and the main
    // program's mapping is then as the driver keeps it.
    if (saved_handle != -1) (void)ems_save_map(saved_handle);
    bool stereo = (mode_flags & MODE_STEREO) != 0;
    for (uint8_t number = 0; number < voices_in_use; ++number) {
        prepare_voice(voices[number], stereo);
    }
    switch (mode_flags & (MODE_STEREO | MODE_16BIT)) {
        case 0:
            render_frames<Mono8>(destination, frames, voices_in_use);
            break;
        case MODE_STEREO:
            render_frames<Stereo8>(destination, frames, voices_in_use);
            break;
        case MODE_16BIT:
            render_frames<Mono16>(destination, frames, voices_in_use);
            break;
        default:
            render_frames<Stereo16>(destination, frames, voices_in_use);
            break;
    }
    if (saved_handle != -1) (void)ems_restore_map(saved_handle);
    return static_cast<uint16_t>(frames * frame_bytes);
}
