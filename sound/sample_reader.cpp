#include "sound/sample_reader.h"

#include "modlib/sample_info.h"

namespace {

struct ReaderState {
    int16_t file = -1;
    uint16_t input_flags = 0;
    uint16_t output_flags = 0;
    uint16_t accumulator = 0;
};

ReaderState reader;

constexpr uint16_t STAGING_SIZE = 512;
uint8_t staging[STAGING_SIZE];

bool input_16bit() {
    return (reader.input_flags & SAMPLE_16BIT) != 0;
}
bool output_16bit() {
    return (reader.output_flags & SAMPLE_16BIT) != 0;
}

uint16_t silence() {
    return (reader.output_flags & SAMPLE_SIGNED) ? 0 : 0x8000;
}

uint16_t decode(const uint8_t* bytes) {
    uint16_t v = input_16bit() ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8)
                               : static_cast<uint16_t>(bytes[0] << 8);
    if (reader.input_flags & SAMPLE_DELTA) {
        v = static_cast<uint16_t>(v + reader.accumulator);
        reader.accumulator = v;
    }
    if ((reader.input_flags ^ reader.output_flags) & SAMPLE_SIGNED) v ^= 0x8000;
    return v;
}

// Reads up to `count` samples into the staging buffer and decodes them into `values`;
// samples the file no longer has are silence.
void read_batch(uint16_t* values, uint16_t count) {
    uint16_t width = input_16bit() ? 2 : 1;
    int32_t got = file_read(reader.file, staging, static_cast<uint16_t>(count * width));
    auto available = static_cast<uint16_t>(got > 0 ? got / width : 0);
    for (uint16_t i = 0; i < count; ++i) {
        values[i] = i < available ? decode(staging + i * width) : silence();
    }
}

// Produces the output samples batch by batch and hands each encoded byte to `put`, which
// receives the byte offset from the start of the destination.
template <typename Put>
void produce(uint32_t byte_count, Put put) {
    constexpr uint16_t BATCH = STAGING_SIZE / 2;
    uint16_t values[BATCH];
    bool wide = output_16bit();
    uint32_t samples = wide ? byte_count / 2 : byte_count;
    uint32_t offset = 0;
    while (samples > 0) {
        uint16_t count = samples < BATCH ? static_cast<uint16_t>(samples) : BATCH;
        read_batch(values, count);
        put.begin_batch(offset);
        for (uint16_t i = 0; i < count; ++i) {
            if (wide) {
                put(static_cast<uint8_t>(values[i]));
                put(static_cast<uint8_t>(values[i] >> 8));
            } else {
                put(static_cast<uint8_t>(values[i] >> 8));
            }
        }
        offset += wide ? 2u * count : count;
        samples -= count;
    }
}

struct NearPut {
    uint8_t* destination;
    uint8_t* cursor = nullptr;
    void begin_batch(uint32_t offset) { cursor = destination + offset; }
    void operator()(uint8_t byte) { *cursor++ = byte; }
};

// One batch is at most 512 bytes, so a pointer normalised at the start of the batch never
// wraps its offset within the batch.
struct FarPut {
    FarPtr destination;
    FarPtr cursor{0, 0};
    void begin_batch(uint32_t offset) { cursor = far_add(destination, offset); }
    void operator()(uint8_t byte) {
        far_write8(cursor, byte);
        ++cursor.offset;
    }
};

}  // namespace

void sample_reader_init(int16_t file, uint16_t input_flags, uint16_t output_flags) {
    reader.file = file;
    reader.input_flags = input_flags;
    reader.output_flags = output_flags;
    reader.accumulator = 0;
}

void sample_reader_read(uint8_t* destination, uint32_t byte_count) {
    produce(byte_count, NearPut{destination});
}

void sample_reader_read(FarPtr destination, uint32_t byte_count) {
    produce(byte_count, FarPut{destination});
}
