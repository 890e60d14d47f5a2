/*
 * Checks the way sound leaves the emulator: sources add into a 32-bit stereo mix, the output clips
 * it to 16 bits and hands frames to a sink, and the sink writes a WAV file or queues them for the
 * SDL device. Sources and sinks with predictable contents sit at either end, so the expected
 * samples can be worked out by hand. Counts are in frames of a left and a right sample, so buffers
 * hold twice as many values. The SDL test depends on real time and polls with a limit.
 */
#include "emu/host/audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "emu/host/frame_fifo.h"
#include "emu/host/sdl_sink.h"
#include "emu/host/wav_sink.h"

namespace {

class CollectingSink : public emu::AudioSink {
  public:
    void write(const int16_t* frames, size_t count) override {
        samples.insert(samples.end(), frames, frames + count * 2);
    }
    std::vector<int16_t> samples;
};

// Left = the frame's index in the output, right = a constant.
class IndexSource : public emu::AudioSource {
  public:
    IndexSource(uint32_t rate, int32_t right) : rate_(rate), right_(right) {}
    // Adds to the mix instead of assigning, so several sources sum. The index comes from virtual
    // time, not from a counter, so it runs on without a jump from one call to the next, and the
    // span must be worth exactly `count` frames.
    void mix(emu::VirtualTime from, emu::VirtualTime to, int32_t* mix, size_t count) override {
        int64_t first = emu::scale(from, rate_, emu::CRYSTAL_HZ);  // frame k starts at `from`
        EXPECT_EQ(emu::scale(to, rate_, emu::CRYSTAL_HZ) - first, static_cast<int64_t>(count));
        for (size_t i = 0; i < count; ++i) {
            mix[2 * i] += static_cast<int32_t>(first + static_cast<int64_t>(i));
            mix[2 * i + 1] += right_;
        }
    }

  private:
    uint32_t rate_;
    int32_t right_;
};

TEST(AudioOutput, WritesTheFramesDueAndMixesSources) {
    CollectingSink sink;
    emu::AudioOutput output{44100, sink};
    IndexSource a{44100, 30000};
    IndexSource b{44100, 10000};
    output.add_source(a);
    output.add_source(b);
    // 100 ms at 44100 Hz is 4410 frames. At frame 1000 the left sides add up to 1000 + 1000 =
    // 2000, the right sides to 40000, which is beyond 16 bits.
    output.run_until(emu::from_ms(100));
    ASSERT_EQ(sink.samples.size(), 4410u * 2);
    EXPECT_EQ(sink.samples[2 * 1000], 2000);
    EXPECT_EQ(sink.samples[2 * 1000 + 1], 32767);  // clipped
    output.remove_source(b);
    output.run_until(emu::from_ms(1000));
    EXPECT_EQ(sink.samples.size(), 44100u * 2);
    EXPECT_EQ(sink.samples.back(), 30000);
    // The next run is due 256 frames after the 44100 already written.
    EXPECT_EQ(output.next_event(), emu::time_of_cycle(44100 + 256, 44100));
}

TEST(WavSink, WritesAPlayableHeaderAndTheFrames) {
    std::string path = ::testing::TempDir() + "sink_test.wav";
    {
        emu::WavSink sink{path, 22050};
        ASSERT_TRUE(sink.ok());
        const int16_t frames[] = {1, -1, 0x1234, -0x1234};
        sink.write(frames, 2);
        sink.close();
        sink.write(frames, 2);  // ignored once closed
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(bytes.size(), 44u + 8);
    auto u32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 of header + 8 of samples - 8 = 44.
    EXPECT_EQ(u32(4), 44u - 8 + 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(28), 22050u * 4);
    EXPECT_EQ(u32(40), 8u);
    // Samples are little-endian: -0x1234 is 0xEDCC, stored as CC ED.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 44, bytes.end())),
              (std::vector<uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0xCC, 0xED}));
    EXPECT_FALSE(emu::WavSink("/nonexistent-dir/x.wav", 44100).ok());
}

// A card resamples for the output only while the sink takes mixed frames.
TEST(WavSink, TakesMixedFramesUntilClosedOrHandedToACard) {
    EXPECT_FALSE(emu::NullSink().takes_frames());
    const std::string path = ::testing::TempDir() + "sink_hand_over.wav";
    emu::WavSink handed{path, 44100};
    EXPECT_TRUE(handed.takes_frames());
    EXPECT_EQ(handed.hand_over_file(), path);
    EXPECT_FALSE(handed.takes_frames());
    emu::WavSink closed{path, 44100};
    closed.close();
    EXPECT_FALSE(closed.takes_frames());
}

TEST(FrameFifo, FillsAndDrainsInOrder) {
    // Asked for 5 frames, the FIFO makes room for 8, so a push of 10 takes the first 8 (samples
    // -10 to 5) and says so.
    emu::FrameFifo fifo{5};
    EXPECT_EQ(fifo.capacity(), 8u);
    std::vector<int16_t> in(20);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i - 10);
    EXPECT_EQ(fifo.push(in.data(), 10), 8u);
    std::vector<int16_t> out(20);
    EXPECT_EQ(fifo.pop(out.data(), 3), 3u);
    EXPECT_EQ(out[5], -5);
    // Five frames are still queued, so samples 6 to 9 go in behind them. The next pop asks for 10
    // frames and gets 5 + 2 = 7, with the seam between out[9] and out[10].
    EXPECT_EQ(fifo.push(in.data() + 16, 2), 2u);
    EXPECT_EQ(fifo.pop(out.data(), 10), 7u);
    EXPECT_EQ(out[9], 5);
    EXPECT_EQ(out[10], 6);
    EXPECT_EQ(out[13], 9);
    EXPECT_EQ(fifo.size(), 0u);
}

// The left value wraps every 65536 frames and the right is its complement, so a lost, repeated or
// half-written frame breaks a comparison.
TEST(FrameFifo, ProducerAndConsumerThreadsSeeEveryFrameOnce) {
    emu::FrameFifo fifo{256};
    constexpr int FRAMES = 200000;
    std::thread consumer([&] {
        int expected = 0;
        int16_t frames[64];
        while (expected < FRAMES) {
            size_t got = fifo.pop(frames, 32);
            for (size_t i = 0; i < got; ++i, ++expected) {
                ASSERT_EQ(frames[2 * i], static_cast<int16_t>(expected));
                ASSERT_EQ(frames[2 * i + 1], static_cast<int16_t>(~expected));
            }
        }
    });
    int sent = 0;
    while (sent < FRAMES) {
        int16_t frames[2 * 50];
        int n = std::min(50, FRAMES - sent);
        for (int i = 0; i < n; ++i) {
            frames[2 * i] = static_cast<int16_t>(sent + i);
            frames[2 * i + 1] = static_cast<int16_t>(~(sent + i));
        }
        // Only the frames the FIFO accepted count as sent; the rest are built again in the next
        // round.
        sent += static_cast<int>(fifo.push(frames, static_cast<size_t>(n)));
    }
    consumer.join();
}

// After a gap in virtual time the device waits for the latency's worth again before it takes
// more, as at the start, rather than living from hand to mouth.
TEST(SdlSink, DummyDeviceDrainsTheFifoCountsStarvationAndRefills) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    emu::FaultCounters faults;
    std::string why;
    std::unique_ptr<emu::SdlSink> sink = emu::SdlSink::open(44100, 2048, faults, why);
    if (!sink) GTEST_SKIP() << "SDL has no dummy audio driver here: " << why;
    std::vector<int16_t> frames(2 * 4096, 100);
    sink->write(frames.data(), 1024);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(sink->queued(), 1024u);  // not started before the latency is queued
    // 1024 + 4096 frames pass the latency of 2048, so the device starts; the loop gives it up to 2
    // seconds to run dry.
    sink->write(frames.data(), 4096);
    for (int i = 0; i < 200 && faults.fifo_starved_frames.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sink->queued(), 0u);
    EXPECT_GT(faults.fifo_starved_frames.load(), 0u);
    sink->resume_after_gap();
    sink->write(frames.data(), 1024);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sink->queued(), 1024u);
    // 1024 + 2048 = 3072 frames reach the latency again, so draining resumes.
    sink->write(frames.data(), 2048);
    for (int i = 0; i < 200 && sink->queued() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sink->queued(), 0u);
    sink->close();
}

}  // namespace
