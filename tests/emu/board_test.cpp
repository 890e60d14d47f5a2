// A card as later work will build them, against the machine's interfaces: it claims ports,
// pulls its samples from a DMA channel in virtual time, raises its IRQ at the end of each
// block, renders up to now before a port write changes it, and writes into the output.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "emu/core/machine.h"
#include "platform/host/backend.h"

namespace {

constexpr uint16_t BASE = 0x300;
constexpr int IRQ = 5;
constexpr int DMA = 1;
constexpr uint32_t RATE = 8000;  // 8-bit mono unsigned samples
constexpr int64_t BLOCK = 100;

// BASE: 1 starts playback, 0 stops; BASE+1: volume shift; reading BASE+0xE acknowledges.
class BlockCard : public emu::Card, public emu::PortDevice, public emu::TimedDevice {
  public:
    explicit BlockCard(emu::Board& board) : board_(board) {
        EXPECT_TRUE(board_.bus.claim(BASE, 16, *this));
        board_.scheduler.add(*this);
    }
    ~BlockCard() override {
        board_.scheduler.remove(*this);
        board_.bus.release(*this);
    }

    const emu::CardConfig& card_config() const override { return card_config_; }

    uint8_t read(uint16_t port) override {
        if (port == BASE + 0xE) board_.pic.lower(IRQ);
        return 0xFF;
    }
    void write(uint16_t port, uint8_t value) override {
        render_to(board_.clock.now());  // what was played so far used the old settings
        if (port == BASE) {
            playing_ = value == 1;
            start_frame_ = emu::scale(board_.clock.now(), RATE, emu::CRYSTAL_HZ) + 1;
            pulled_ = 0;
        } else if (port == BASE + 1) {
            shift_ = value;
        }
    }

    emu::VirtualTime next_event() const override {
        if (!playing_) return emu::NEVER;
        return emu::time_of_cycle(start_frame_ + (pulled_ / BLOCK + 1) * BLOCK, RATE);
    }
    void run_until(emu::VirtualTime t) override { render_to(t); }

    void mix(emu::VirtualTime from, emu::VirtualTime to, int32_t* mix, size_t count) override {
        render_to(to);
        int64_t first = emu::scale(from, RATE, emu::CRYSTAL_HZ);
        for (size_t i = 0; i < count && !rendered_.empty(); ++i) {
            if (first + static_cast<int64_t>(i) < start_frame_) continue;
            mix[2 * i] += rendered_.front();
            mix[2 * i + 1] += rendered_.front();
            rendered_.pop_front();
        }
    }
    [[nodiscard]] int64_t start_frame() const { return start_frame_; }

  private:
    void render_to(emu::VirtualTime t) {
        if (!playing_) return;
        int64_t due = emu::scale(t, RATE, emu::CRYSTAL_HZ) - start_frame_;
        while (pulled_ < due) {
            uint8_t sample = 0;
            if (board_.dma.channel(DMA).pull(&sample, 1) == 0) break;
            rendered_.push_back(((sample - 128) * 256) >> shift_);
            if (++pulled_ % BLOCK == 0) {
                board_.pic.lower(IRQ);  // a fresh edge for every block
                board_.pic.raise(IRQ);
            }
        }
    }

    emu::Board& board_;
    emu::CardConfig card_config_ = emu::default_card(emu::CardKind::sb1);
    bool playing_ = false;
    int64_t start_frame_ = 0;  // the output frame the first sample plays in
    int64_t pulled_ = 0;
    uint8_t shift_ = 0;
    std::deque<int32_t> rendered_;
};

class CollectingSink : public emu::AudioSink {
  public:
    void write(const int16_t* frames, size_t count) override {
        for (size_t i = 0; i < count; ++i) left.push_back(frames[2 * i]);
    }
    std::vector<int16_t> left;
};

int interrupts = 0;

void card_handler() {
    ++interrupts;
    (void)port_in(BASE + 0xE);
    port_out(0x20, 0x20);
}

struct Played {
    std::vector<int16_t> left;
    int64_t start_frame;
};

// Plays 800 samples from a 400-byte auto-init buffer, halving the volume after sample
// `volume_change`.
Played play(int64_t volume_change) {
    emu::MachineConfig config = emu::test_config();
    config.audio_rate = RATE;
    emu::Machine machine{config};
    CollectingSink sink;
    machine.audio().set_sink(sink);
    auto card = std::make_unique<BlockCard>(machine.board());
    BlockCard& block_card = *card;
    machine.attach_card(std::move(card));
    PlatformInstall installed{machine};

    uint16_t segment = dos_alloc(400);
    for (uint16_t i = 0; i < 400; ++i)
        far_write8(FarPtr{segment, i}, static_cast<uint8_t>(128 + (i % 100) - 50));
    uint32_t physical = far_linear(FarPtr{segment, 0});
    port_out(0x0A, 0x05);
    port_out(0x0B, 0x59);  // auto-init playback on channel 1
    port_out(0x0C, 0);
    port_out(0x02, static_cast<uint8_t>(physical));
    port_out(0x02, static_cast<uint8_t>(physical >> 8));
    port_out(0x83, static_cast<uint8_t>(physical >> 16));
    port_out(0x03, static_cast<uint8_t>(399));
    port_out(0x03, static_cast<uint8_t>(399 >> 8));
    port_out(0x0A, 0x01);

    interrupts = 0;
    vector_set(0x0D, vector_entry(card_handler));
    port_out(0x21, 0xB8 & ~0x20);
    port_out(BASE, 1);
    int64_t start = block_card.start_frame();
    machine.run_until(emu::time_of_cycle(start + volume_change, RATE));
    port_out(BASE + 1, 1);
    machine.run_until(emu::time_of_cycle(start + 800, RATE));
    port_out(BASE, 0);
    machine.shutdown();

    EXPECT_EQ(interrupts, 8);  // a block of 100 each
    EXPECT_EQ(machine.faults().dropped_irqs, 0u);
    EXPECT_GT(machine.faults().dma_underrun_bytes, 0u);  // the 400-byte buffer played twice
    EXPECT_EQ(machine.dma().channel(DMA).current_count(), 399);
    return Played{sink.left, start};
}

TEST(Board, CardPullsDmaRaisesIrqsAndRendersInVirtualTime) {
    Played played = play(400);
    auto sample = [&](int64_t j) {
        return played.left[static_cast<size_t>(played.start_frame + j)];
    };
    ASSERT_EQ(played.left.size(), static_cast<size_t>(played.start_frame + 800));
    EXPECT_EQ(played.left[static_cast<size_t>(played.start_frame - 1)], 0);
    EXPECT_EQ(sample(10), (10 - 50) * 256);
    EXPECT_EQ(sample(399), (99 - 50) * 256);
    EXPECT_EQ(sample(403), ((3 - 50) * 256) >> 1);  // after the volume write
}

TEST(Board, DeterministicRunsGiveTheSameSound) {
    EXPECT_EQ(play(250).left, play(250).left);
}

}  // namespace
