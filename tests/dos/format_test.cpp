// The DOS side's printf, run on the host: every format the programs print, with the flags,
// widths and precisions they use, and what it does with the unusual ones.
#include "platform/dos/format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace {

// Joins the pieces in the order they arrive; each comes with its length, so it needs no
// terminator.
class StringSink final : public TextSink {
  public:
    void put(const char* text, size_t length) override { text_.append(text, length); }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// Packs its arguments into the va_list that format_text takes, so that a test can compare the
// whole output as one string.
std::string formatted(const char* format, ...) {
    StringSink sink;
    va_list arguments;
    va_start(arguments, format);
    format_text(sink, format, arguments);
    va_end(arguments);
    return sink.text();
}

TEST(DosFormat, SignedAndUnsignedDecimal) {
    EXPECT_EQ(formatted("%d %i", -5, 17), "-5 17");
    EXPECT_EQ(formatted("%u", 4000000000u), "4000000000");
    // The magnitude 2147483648 does not fit in int32_t, so plain negation before converting the
    // digits would overflow.
    EXPECT_EQ(formatted("%d", INT32_MIN), "-2147483648");
    // long is 32 bits on the DOS side, so %ld and %lu take 32-bit arguments.
    EXPECT_EQ(formatted("Node %ld, size %ld, next %ld", int32_t{32}, int32_t{262112}, int32_t{0}),
              "Node 32, size 262112, next 0");
    EXPECT_EQ(formatted("%lu %hd", uint32_t{4294967295u}, -3), "4294967295 -3");
}

TEST(DosFormat, WidthsFlagsAndPrecisions) {
    EXPECT_EQ(formatted("[%5d]", 42), "[   42]");
    EXPECT_EQ(formatted("[%-5d]", 42), "[42   ]");
    // The sign counts towards the width and goes before the zeros: one sign, two zeros and two
    // digits make five.
    EXPECT_EQ(formatted("[%05d]", -42), "[-0042]");
    EXPECT_EQ(formatted("[%.3d]", 7), "[007]");
    // Precision pads the digits to 007 first; with the sign that is four characters, so the width
    // adds two spaces.
    EXPECT_EQ(formatted("[%6.3d]", -7), "[  -007]");
    // A precision of 0 prints no digits at all for the value 0.
    EXPECT_EQ(formatted("[%.0d]", 0), "[]");
    // The star takes the width, 4, from the arguments ahead of the value.
    EXPECT_EQ(formatted("[%*d]", 4, 1), "[   1]");
}

TEST(DosFormat, Hexadecimal) {
    EXPECT_EQ(formatted("(fseg %X)", 0xE000u), "(fseg E000)");
    EXPECT_EQ(formatted("%02X %02X", 5u, 0xABu), "05 AB");
    EXPECT_EQ(formatted("%04X:%04X", 0x9FFFu, 0xFu), "9FFF:000F");
    EXPECT_EQ(formatted("%x", 0xBEEFu), "beef");
}

TEST(DosFormat, TextAndCharacters) {
    // The precision cuts the text to four characters and the width pads shorter text on the left,
    // so the field is exactly four wide.
    EXPECT_EQ(formatted("[%4.4s]", "abcdef"), "[abcd]");
    EXPECT_EQ(formatted("[%4.4s]", "ab"), "[  ab]");
    EXPECT_EQ(formatted("[%-6s]", "ab"), "[ab    ]");
    EXPECT_EQ(formatted("Using %s for %d bit %s sound at %u Hz\n\n", "Gravis Ultrasound", 16,
                        "stereo", 44100u),
              "Using Gravis Ultrasound for 16 bit stereo sound at 44100 Hz\n\n");
    EXPECT_EQ(formatted("[%c%-3c]", 'A', 'b'), "[Ab  ]");
    // Standard C leaves a null %s undefined; here it must print a marker.
    EXPECT_EQ(formatted("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST(DosFormat, PercentSignsAndUnknownConversions) {
    EXPECT_EQ(formatted("100%%"), "100%");
    // An unknown conversion is copied out and takes no argument, so the 3 is still there for %d.
    EXPECT_EQ(formatted("%q and %d", 3), "%q and 3");
    EXPECT_EQ(formatted("at the end %"), "at the end %");
}

}  // namespace
