// Scripted keys make a session repeatable without a keyboard, as on the host: each one is
// returned once its time has come, measured by the BIOS tick count (18.2 a second) from
// program start, and the end of the script reads as 'q'. Without a script the keys come
// from the BIOS keyboard service, which neither echoes nor checks for Ctrl-C.
#include "platform/dos/keys.h"

#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

constexpr char SCRIPT_VARIABLE[] = "TUNEKIT_KEYS";
constexpr int END_KEY = 'q';
constexpr uint64_t TIMER_HZ = 1193182;
constexpr uint64_t TICK_CLOCKS = 65536;
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;  // the BIOS count wraps at midnight
constexpr uint8_t BAD_CONFIGURATION = 2;

struct Script {
    const char* next = nullptr;  // the next "time:key" pair; null without a script
    uint32_t start_ticks = 0;
};

Script script;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads one pair at `p`; the time is in ms. Returns the text after it (past a comma), or
// null when the pair is malformed.
const char* read_pair(const char* p, uint32_t& ms, char& key) {
    if (!is_digit(*p)) return nullptr;
    uint64_t value = 0;
    while (is_digit(*p)) {
        value = value * 10 + static_cast<uint64_t>(*p++ - '0');
        if (value > 0xFFFFFFFFu) return nullptr;
    }
    if (*p++ != ':' || *p == '\0' || *p == ',') return nullptr;
    key = *p++;
    if (*p != '\0' && *p != ',') return nullptr;
    if (*p == ',') ++p;
    ms = static_cast<uint32_t>(value);
    return p;
}

bool script_valid(const char* text) {
    uint32_t previous = 0;
    for (const char* p = text; *p != '\0';) {
        uint32_t ms = 0;
        char key = 0;
        p = read_pair(p, ms, key);
        if (p == nullptr || ms < previous) return false;
        previous = ms;
    }
    return true;
}

uint32_t ticks_for(uint32_t ms) {
    return static_cast<uint32_t>((ms * TIMER_HZ + TICK_CLOCKS * 500) / (TICK_CLOCKS * 1000));
}

uint32_t ticks_since_start() {
    uint32_t now = bios_ticks();
    if (now < script.start_ticks) now += TICKS_PER_DAY;
    return now - script.start_ticks;
}

int scripted_key() {
    if (*script.next == '\0') return END_KEY;
    uint32_t ms = 0;
    char key = 0;
    script.next = read_pair(script.next, ms, key);
    uint32_t due = ticks_for(ms);
    while (ticks_since_start() < due) asm volatile("sti\n\thlt" ::: "memory");
    return static_cast<unsigned char>(key);
}

constexpr uint16_t ZERO_FLAG = 0x0040;

// What the BIOS has waiting, without taking it: 0 when nothing is.
bool keyboard_has_key() {
    RealRegisters r = near_registers(0x0100);
    real_int16(&r);
    return (r.flags & ZERO_FLAG) == 0;
}

int keyboard_extended_key() {
    RealRegisters r = near_registers(0x0000);
    real_int16(&r);
    const auto character = static_cast<uint8_t>(r.ax & 0xFF);
    return character != 0 && character != 0xE0 ? character : (r.ax & 0xFF00);
}

// The time of the script's next key in BIOS ticks, or false at the script's end.
bool next_scripted_due(uint32_t& due) {
    if (*script.next == '\0') return false;
    uint32_t ms = 0;
    char key = 0;
    (void)read_pair(script.next, ms, key);
    due = ticks_for(ms);
    return true;
}

void wait_for_interrupt() {
    asm volatile("sti\n\thlt" ::: "memory");
}

int keyboard_key() {
    RealRegisters r = near_registers(0x0000);
    real_int16(&r);
    return r.ax & 0xFF;
}

}  // namespace

uint32_t bios_ticks() {
    uint16_t state = interrupts_disable();
    uint16_t low = far_read16(FarPtr{0x0040, 0x006C});
    uint16_t high = far_read16(FarPtr{0x0040, 0x006E});
    interrupts_restore(state);
    return static_cast<uint32_t>(high) << 16 | low;
}

void keys_load() {
    script.start_ticks = bios_ticks();
    const char* text = env_get(SCRIPT_VARIABLE);
    if (text == nullptr || *text == '\0') return;
    if (!script_valid(text)) {
        console_print(
            "%s=\"%s\": expected time:key pairs in rising time order, times in ms "
            "(500:1,900:q)\n",
            SCRIPT_VARIABLE, text);
        program_exit(BAD_CONFIGURATION);
    }
    script.next = text;
}

int key_read() {
    return script.next != nullptr ? scripted_key() : keyboard_key();
}

uint32_t clock_ms() {
    return static_cast<uint32_t>(uint64_t{ticks_since_start()} * TICK_CLOCKS * 1000 / TIMER_HZ);
}

int key_wait(uint32_t ms) {
    const uint32_t until = ticks_since_start() + ticks_for(ms);
    while (true) {
        if (script.next != nullptr) {
            uint32_t due = 0;
            if (next_scripted_due(due) && due <= ticks_since_start()) return scripted_key();
        } else if (keyboard_has_key()) {
            return keyboard_extended_key();
        }
        if (ticks_since_start() >= until) return KEY_WAIT_NONE;
        wait_for_interrupt();
    }
}
