// The two 8237 DMA controllers: programming a channel for one transfer, masking it, reading
// how far it has got, and buffers that a channel can address in one piece.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr uint8_t DMA_RECORD = 0;       // single-cycle, device to memory
constexpr uint8_t DMA_PLAY = 1;         // single-cycle, memory to device
constexpr uint8_t DMA_RECORD_LOOP = 2;  // auto-initialised recording
constexpr uint8_t DMA_PLAY_LOOP = 3;    // auto-initialised playback
constexpr uint8_t DMA_CHANNEL_COUNT = 8;

// 1 when the channel is programmed; 0 when the buffer crosses a 64 KiB physical page, or
// for a channel, type or length that no transfer can have.
[[nodiscard]] int16_t dma_program(uint8_t channel, FarPtr buffer, uint16_t length, uint8_t type);
void dma_stop(uint8_t channel);
// The channel's current count in bytes (words doubled on channels 4 to 7).
[[nodiscard]] uint16_t dma_remaining(uint8_t channel);
// A block of `size` bytes inside one 64 KiB physical page, or a null segment.
[[nodiscard]] FarPtr dma_buffer_alloc(uint16_t size);
void dma_buffer_free(FarPtr buffer);
