// The 64-bit division helpers gcc calls on i386, which the 32-bit libgcc cannot provide to
// real-mode code: restoring shift-and-subtract, one quotient bit per step.
#include <cstdint>

namespace {

uint64_t divide(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
    if (divisor == 0) {
        // As the processor would, though it faults instead: the caller asked for nonsense.
        if (remainder != nullptr) *remainder = dividend;
        return ~uint64_t{0};
    }
    uint64_t quotient = 0;
    uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = rest << 1 | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= uint64_t{1} << bit;
        }
    }
    if (remainder != nullptr) *remainder = rest;
    return quotient;
}

uint64_t magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

extern "C" {

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) {
    return divide(dividend, divisor, nullptr);
}

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
    uint64_t rest = 0;
    divide(dividend, divisor, &rest);
    return rest;
}

// Truncating towards zero: the quotient is negative when the signs differ, the remainder
// takes the dividend's sign.
int64_t __divdi3(int64_t dividend, int64_t divisor) {
    uint64_t quotient = divide(magnitude(dividend), magnitude(divisor), nullptr);
    bool negative = (dividend < 0) != (divisor < 0);
    return static_cast<int64_t>(negative ? 0 - quotient : quotient);
}

int64_t __moddi3(int64_t dividend, int64_t divisor) {
    uint64_t rest = 0;
    divide(magnitude(dividend), magnitude(divisor), &rest);
    return static_cast<int64_t>(dividend < 0 ? 0 - rest : rest);
}

}  // extern "C"
