/*
 * Turns a loaded Module and its playback hints into the flat SongView that the replay routine
 * reads. The constructor fills head, patterns and instruments, then the hints, which need the
 * position count the head has settled. Positions, pattern tables and the format name stay in the
 * module and are pointed to, while the track pointers, instruments and samples are built in the
 * object's own vectors. Module and view object must therefore both outlive any use of the view,
 * with those tables left unchanged.
 */
#include "songview/module_song_view.h"

#include <algorithm>
#include <cstring>

namespace {

// The count is passed on unchecked, since the reader caps it, and all points are copied whatever
// it says. ENVELOPE_POINTS must not exceed SONG_ENVELOPE_POINTS, the size of the target array.
SongEnvelope envelope_of(uint8_t flags, uint8_t count, uint8_t sustain, uint8_t loop_start,
                         uint8_t loop_end, const EnvelopePoint* points) {
    SongEnvelope envelope{flags, count, sustain, loop_start, loop_end, {}};
    for (int i = 0; i < ENVELOPE_POINTS; ++i) {
        envelope.points[i] = SongEnvelopePoint{points[i].position, points[i].value};
    }
    return envelope;
}

// The values go in by position and must follow SongSample's field order. The handle is copied as
// it stands, so a sample loaded or unloaded later needs a new view.
SongSample sample_of(const SampleInfo& info) {
    return SongSample{info.c2spd,      info.transpose, info.volume, info.panning, info.length,
                      info.loop_start, info.loop_end,  info.flags,  info.handle};
}

}  // namespace

SongHints song_hints_of(const PlaybackHints& hints, uint16_t position_count) {
    SongHints result = song_hints_default(position_count);
    result.global_volume = hints.global_volume;
    result.fast_slides = hints.fast_slides ? 1 : 0;
    result.tracker_version = hints.tracker_version;
    // The default end is position_count, and a hint can only shorten it: with 40 positions, 33 is
    // taken, while 65535 leaves 40.
    if (hints.song_end < position_count) result.song_end = hints.song_end;
    result.restart_position = hints.restart_position;
    result.ust_tempo = hints.ust_tempo;
    return result;
}

ModuleSongView::ModuleSongView(const Module& module, const PlaybackHints& hints) {
    fill_head(module);
    fill_patterns(module);
    fill_instruments(module, hints);
    view_.hints = song_hints_of(hints, view_.position_count);
    pattern_speeds_ = hints.pattern_speeds;
    view_.hints.pattern_speeds = pattern_speeds_.data();
    // Patterns are numbered by a byte in the position list, so entries past 256 could not be
    // reached.
    view_.hints.pattern_speed_count =
        static_cast<uint16_t>(std::min<std::size_t>(pattern_speeds_.size(), 256));
}

void ModuleSongView::fill_head(const Module& module) {
    view_.channel_count = module.channel_count;
    view_.position_count = std::min<uint16_t>(module.position_count, MAX_POSITIONS);
    view_.initial_speed = module.initial_speed;
    view_.initial_tempo = module.initial_tempo;
    view_.positions = module.positions;
    // The whole table is copied, not just channel_count entries, so the module's table must be at
    // least as large.
    std::memcpy(view_.channel_panning, module.channel_panning, sizeof view_.channel_panning);
    view_.module_flags = module.module_flags;
    view_.format_name = module.format_name.get();
}

// Counts are taken no larger than the tables behind them, so a damaged record cannot lead
// the routine outside them.
void ModuleSongView::fill_patterns(const Module& module) {
    // At least 1, because it divides below.
    const std::size_t channels = std::max<std::size_t>(module.channel_count, 1);
    std::size_t patterns = std::min<std::size_t>(module.pattern_count, module.pattern_rows.size());
    // Each pattern takes one track number per channel, and only whole patterns count: 30 entries
    // at 4 channels give 7, even if the record says 10.
    patterns = std::min(patterns, module.patterns.size() / channels);
    view_.pattern_count = static_cast<uint16_t>(patterns);
    // An empty table becomes null, which the row reader tests for before it looks up a track.
    view_.patterns = module.patterns.empty() ? nullptr : module.patterns.data();
    view_.pattern_rows = module.pattern_rows.empty() ? nullptr : module.pattern_rows.data();

    const std::size_t tracks = std::min<std::size_t>(module.track_count, module.tracks.size());
    tracks_.resize(tracks);
    for (std::size_t t = 0; t < tracks; ++t) tracks_[t] = track_bytes(module.tracks[t]);
    view_.track_count = static_cast<uint16_t>(tracks);
    view_.tracks = tracks_.empty() ? nullptr : tracks_.data();
}

void ModuleSongView::fill_instruments(const Module& module, const PlaybackHints& hints) {
    const std::size_t count =
        std::min<std::size_t>(module.instrument_count, module.instruments.size());
    // Both outer vectors get their full size before the loop, so the references taken in it and
    // the pointers into them stay valid.
    instruments_.resize(count);
    samples_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Instrument& source = module.instruments[i];
        SongInstrument& target = instruments_[i];
        std::vector<SongSample>& samples = samples_[i];
        const std::size_t sample_count =
            std::min<std::size_t>(source.sample_count, source.samples.size());
        for (std::size_t s = 0; s < sample_count; ++s)
            samples.push_back(sample_of(source.samples[s]));
        target.sample_count = static_cast<uint8_t>(sample_count);
        // Taken after the last push_back, since growing the vector could move the records.
        target.samples = samples.empty() ? nullptr : samples.data();
        // Entries may name a sample beyond sample_count; the note lookup checks the index and then
        // finds no sample.
        std::memcpy(target.note_to_sample, source.note_to_sample, sizeof target.note_to_sample);
        target.volume_envelope = envelope_of(
            source.volume_envelope_flags, source.volume_point_count, source.volume_sustain,
            source.volume_loop_start, source.volume_loop_end, source.volume_envelope);
        target.panning_envelope = envelope_of(
            source.panning_envelope_flags, source.panning_point_count, source.panning_sustain,
            source.panning_loop_start, source.panning_loop_end, source.panning_envelope);
        target.volume_fadeout = source.volume_fadeout;
        // The hints may cover fewer instruments than the module has; the rest keep the zeros from
        // resize, so their auto-vibrato has no depth.
        if (i < hints.auto_vibrato.size()) {
            const AutoVibratoHint& vibrato = hints.auto_vibrato[i];
            target.auto_vibrato =
                SongAutoVibrato{vibrato.type, vibrato.sweep, vibrato.depth, vibrato.rate};
        }
    }
    view_.instrument_count = static_cast<uint16_t>(count);
    view_.instruments = instruments_.empty() ? nullptr : instruments_.data();
}
