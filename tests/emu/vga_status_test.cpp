/*
 * Checks the status byte worked out for a given moment, where bit 3 marks vertical retrace and bit
 * 0 a disabled display. The clock is never advanced; the tests pass their times straight to
 * status_at. One scans a whole second to measure the frame rate and pulse length, the other probes
 * single dots by line and column.
 */
#include "emu/chips/vga_status.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VgaStatus, RetraceAt70HzForTwoLines) {
    emu::Clock clock{emu::TimeMode::deterministic};
    emu::VgaStatus vga{clock};
    // Sample every 2 us for one second: each rising edge of bit 3 starts a retrace.
    std::vector<emu::VirtualTime> starts;
    std::vector<emu::VirtualTime> lengths;
    bool previous = false;
    emu::VirtualTime began = 0;
    for (emu::VirtualTime t = 0; t < emu::from_ms(1000); t += emu::from_us(2)) {
        bool retrace = (vga.status_at(t) & 0x08) != 0;
        if (retrace && !previous) {
            starts.push_back(t);
            began = t;
        }
        if (!retrace && previous) lengths.push_back(t - began);
        previous = retrace;
    }
    // The first retrace starts near 13.1 ms and the 70th near 997.6 ms, so exactly 70 fit.
    // Stopping here on failure also protects the division below.
    ASSERT_EQ(starts.size(), 70u);
    double frame_seconds =
        emu::to_seconds(starts.back() - starts.front()) / static_cast<double>(starts.size() - 1);
    EXPECT_NEAR(1.0 / frame_seconds, 70.087, 0.01);
    // Two lines of about 31.8 us each; sampling every 2 us can shift a measured length by up to
    // one step.
    for (emu::VirtualTime length : lengths) EXPECT_NEAR(emu::to_seconds(length) * 1e6, 63.6, 2.5);
}

TEST(VgaStatus, DisplayDisabledBitCoversBlankingAndRetrace) {
    emu::Clock clock{emu::TimeMode::deterministic};
    emu::VgaStatus vga{clock};
    auto at = [](int64_t line, int64_t column) {
        return emu::time_of_cycle(line * emu::VgaStatus::DOTS_PER_LINE + column,
                                  emu::VgaStatus::DOT_HZ);
    };
    EXPECT_EQ(vga.status_at(at(0, 0)), 0x00);
    EXPECT_EQ(vga.status_at(at(0, 700)), 0x00);
    EXPECT_EQ(vga.status_at(at(0, 730)), 0x01);    // horizontal blanking
    EXPECT_EQ(vga.status_at(at(405, 100)), 0x01);  // vertical blanking
    EXPECT_EQ(vga.status_at(at(412, 1)), 0x09);    // and the retrace inside it
    EXPECT_EQ(vga.status_at(at(414, 1)), 0x01);
    EXPECT_EQ(vga.status_at(at(449, 1)), 0x00);  // the next frame
}

}  // namespace
