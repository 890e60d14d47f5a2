// Console output: formatted into a small buffer and written to standard output with
// int 21h function 40h, line feeds becoming CR LF as DOS text expects.
#include "platform/dos/console_device.h"
#include "platform/dos/format.h"
#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t STANDARD_OUTPUT = 1;
constexpr uint16_t STANDARD_ERROR = 2;

bool console_muted = false;

// Lives for one print call: text gathers in the buffer and goes out when that is full, and the
// destructor writes the rest. Copying is ruled out because a copy would write the same pending
// bytes again.
class ConsoleSink final : public TextSink {
  public:
    explicit ConsoleSink(uint16_t handle) : handle_(handle) {}
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;
    ~ConsoleSink() { flush(); }

    void put(const char* text, size_t length) override {
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == '\n') add('\r');
            add(text[i]);
        }
    }

  private:
    void add(char c) {
        // Flushing before the store means a full buffer waits for the next byte or for the
        // destructor.
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }

    void flush() {
        if (used_ == 0) return;
        // The function number belongs in AH, hence 0x4000. DX takes only 16 bits of the buffer's
        // address.
        RealRegisters r = near_registers(0x4000);
        r.bx = handle_;
        r.cx = used_;
        r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer_));
        real_int21(&r);
        used_ = 0;
    }

    uint16_t handle_;
    char buffer_[128];
    uint16_t used_ = 0;
};

}  // namespace

void console_print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    console_vprint(format, arguments);
    va_end(arguments);
}

void console_mute(bool muted) {
    console_muted = muted;
}

// Muting is tested here because console_print comes through here too.
void console_vprint(const char* format, va_list arguments) {
    if (console_muted) return;
    ConsoleSink sink(STANDARD_OUTPUT);
    format_text(sink, format, arguments);
}

// Does not look at the mute flag, so error messages still appear while normal output is muted.
void console_error_print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    ConsoleSink sink(STANDARD_ERROR);
    format_text(sink, format, arguments);
    va_end(arguments);
}
