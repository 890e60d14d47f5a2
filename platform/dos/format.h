// The small printf of the DOS side: %d %i %u %x %X %c %s %% with the flags '-' and '0', a
// width, a precision and the length letters h and l (int and long are both 32 bits here).
#pragma once

#include <cstdarg>
#include <cstddef>

// Receives the formatted text piece by piece.
class TextSink {
  public:
    virtual void put(const char* text, size_t length) = 0;

  protected:
    ~TextSink() = default;
};

void format_text(TextSink& sink, const char* format, va_list arguments);
