// The DOS side's 64-bit division helpers, run on the host against its own division.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

extern "C" {
// GCC-style compilers call these names for 64-bit / and % on 32-bit targets; C linkage keeps them
// unmangled.
uint64_t __udivdi3(uint64_t dividend, uint64_t divisor);
uint64_t __umoddi3(uint64_t dividend, uint64_t divisor);
int64_t __divdi3(int64_t dividend, int64_t divisor);
int64_t __moddi3(int64_t dividend, int64_t divisor);
}

namespace {

constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();

TEST(DosDivide64, UnsignedEdgesMatchTheHost) {
    // Besides the extremes, the pairs cover a dividend below its divisor (5 and 1 << 40 give
    // quotient 0, remainder 5) and divisors on both sides of 32 bits.
    const std::vector<std::pair<uint64_t, uint64_t>> cases = {
        {0, 1},
        {1, 1},
        {MAX, 1},
        {MAX, MAX},
        {MAX - 1, MAX},
        {1ull << 63, 3},
        {1ull << 32, 7},
        {12345678901234ull, 97},
        {5, 1ull << 40},
        // The key script's conversion of 60 s to BIOS ticks.
        {60000ull * 1193182 + 32768000, 65536000},
    };
    for (auto [a, b] : cases) {
        EXPECT_EQ(__udivdi3(a, b), a / b) << a << " / " << b;
        EXPECT_EQ(__umoddi3(a, b), a % b) << a << " % " << b;
    }
}

TEST(DosDivide64, SignedResultsTruncateTowardZero) {
    EXPECT_EQ(__divdi3(-7, 2), -3);
    EXPECT_EQ(__moddi3(-7, 2), -1);
    EXPECT_EQ(__divdi3(7, -2), -3);
    EXPECT_EQ(__moddi3(7, -2), 1);
    EXPECT_EQ(__divdi3(-7, -2), 3);
    EXPECT_EQ(__moddi3(-7, -2), -1);
    // The magnitude of the minimum, 2^63, has no positive int64_t counterpart; the quotient is
    // -2^62.
    EXPECT_EQ(__divdi3(std::numeric_limits<int64_t>::min(), 2),
              std::numeric_limits<int64_t>::min() / 2);
}

TEST(DosDivide64, RandomOperandsMatchTheHost) {
    // The fixed seed repeats the same operands on every run, so a failure can be reproduced.
    std::mt19937_64 random(11);
    for (int i = 0; i < 2000; ++i) {
        // The random shift varies the operand's length from 64 bits down to 1; unshifted values
        // would nearly all be huge and their quotients tiny.
        uint64_t a = random() >> (random() % 64);
        // Setting the low bit keeps the divisor from being 0.
        uint64_t b = (random() >> (random() % 64)) | 1;
        ASSERT_EQ(__udivdi3(a, b), a / b) << a << " / " << b;
        ASSERT_EQ(__umoddi3(a, b), a % b) << a << " % " << b;
        // Halving keeps the sign but stays clear of the minimum, whose division by -1 would
        // overflow.
        auto sa = static_cast<int64_t>(a) >> 1;
        // Both branches step away from 0: b = 1 shifts to 0 and gives -1 or 1.
        auto sb =
            (random() & 1) ? -static_cast<int64_t>(b >> 1) - 1 : static_cast<int64_t>(b >> 1) + 1;
        ASSERT_EQ(__divdi3(sa, sb), sa / sb) << sa << " / " << sb;
        ASSERT_EQ(__moddi3(sa, sb), sa % sb) << sa << " % " << sb;
    }
}

}  // namespace
