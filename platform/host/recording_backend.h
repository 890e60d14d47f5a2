// A test double for the seam: records every port access in order, answers reads from
// scripted values where a test gave some, and hands everything else (and unscripted reads)
// to the machine behind it. Port-sequence tests install it in front of an emu::Machine:
//
//     emu::Machine machine{emu::test_config()};
//     RecordingBackend recorder{machine};
//     PlatformInstall installed{recorder};
//     recorder.script_reads(0x22E, {0x80});   // the DSP has a byte waiting
//     ...run the driver...
//     EXPECT_EQ(recorder.writes_to(0x22C), (std::vector<uint16_t>{0xE1}));
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <vector>

#include "platform/host/backend.h"

struct PortAccess {
    enum class Kind : uint8_t { in, out, in_word, out_word };
    Kind kind;
    uint16_t port;
    uint16_t value;

    friend bool operator==(const PortAccess&, const PortAccess&) = default;
    friend std::ostream& operator<<(std::ostream& out, const PortAccess& access) {
        static const char* const names[] = {"in", "out", "inw", "outw"};
        return out << names[static_cast<int>(access.kind)] << '(' << std::hex << "0x" << access.port
                   << ", 0x" << access.value << std::dec << ')';
    }
};

class RecordingBackend : public PlatformBackend {
  public:
    // Answers a read of a port; returning false hands the read to the machine behind.
    using ReadAnswer = std::function<bool(uint16_t port, uint16_t& value)>;

    explicit RecordingBackend(PlatformBackend& inner) : inner_(inner) {}

    [[nodiscard]] const std::vector<PortAccess>& accesses() const { return accesses_; }
    void clear() { accesses_.clear(); }

    // The next reads of `port` return these values, one each, before anything else answers.
    void script_reads(uint16_t port, std::initializer_list<uint16_t> values) {
        std::deque<uint16_t>& queue = scripted_[port];
        queue.insert(queue.end(), values.begin(), values.end());
    }
    // Answers reads that no scripted value is left for (e.g. a status port that is always
    // ready); null removes it.
    void answer_reads(ReadAnswer answer) { answer_ = std::move(answer); }

    // The values written to one port, in order (byte and word writes alike).
    [[nodiscard]] std::vector<uint16_t> writes_to(uint16_t port) const {
        std::vector<uint16_t> values;
        for (const PortAccess& access : accesses_) {
            bool write =
                access.kind == PortAccess::Kind::out || access.kind == PortAccess::Kind::out_word;
            if (write && access.port == port) values.push_back(access.value);
        }
        return values;
    }
    // Every access to ports first .. first + count - 1, in order.
    [[nodiscard]] std::vector<PortAccess> accesses_in(uint16_t first, uint16_t count) const {
        std::vector<PortAccess> selected;
        for (const PortAccess& access : accesses_)
            if (access.port >= first && access.port - first < count) selected.push_back(access);
        return selected;
    }

    uint8_t* memory() override { return inner_.memory(); }

    uint8_t port_in(uint16_t port) override {
        uint16_t value = 0;
        if (!answer(port, value)) value = inner_.port_in(port);
        value = static_cast<uint8_t>(value);
        accesses_.push_back({PortAccess::Kind::in, port, value});
        return static_cast<uint8_t>(value);
    }
    uint16_t port_in_word(uint16_t port) override {
        uint16_t value = 0;
        if (!answer(port, value)) value = inner_.port_in_word(port);
        accesses_.push_back({PortAccess::Kind::in_word, port, value});
        return value;
    }
    void port_out(uint16_t port, uint8_t value) override {
        accesses_.push_back({PortAccess::Kind::out, port, value});
        inner_.port_out(port, value);
    }
    void port_out_word(uint16_t port, uint16_t value) override {
        accesses_.push_back({PortAccess::Kind::out_word, port, value});
        inner_.port_out_word(port, value);
    }

    FarPtr vector_get(uint8_t number) override { return inner_.vector_get(number); }
    void vector_set(uint8_t number, FarPtr entry) override { inner_.vector_set(number, entry); }
    FarPtr vector_entry(InterruptHandler handler) override { return inner_.vector_entry(handler); }
    void vector_call(FarPtr entry) override { inner_.vector_call(entry); }
    uint16_t interrupts_disable() override { return inner_.interrupts_disable(); }
    void interrupts_restore(uint16_t state) override { inner_.interrupts_restore(state); }
    void interrupts_enable() override { inner_.interrupts_enable(); }
    void int67(Registers& registers) override { inner_.int67(registers); }

    uint16_t dos_alloc(uint32_t bytes) override { return inner_.dos_alloc(bytes); }
    bool dos_resize(uint16_t segment, uint32_t bytes) override {
        return inner_.dos_resize(segment, bytes);
    }
    void dos_free(uint16_t segment) override { inner_.dos_free(segment); }

    int16_t file_open(const char* name) override { return inner_.file_open(name); }
    int32_t file_read(int16_t file, void* buffer, uint16_t count) override {
        return inner_.file_read(file, buffer, count);
    }
    int32_t file_seek(int16_t file, int32_t offset, SeekFrom from) override {
        return inner_.file_seek(file, offset, from);
    }
    int32_t file_tell(int16_t file) override { return inner_.file_tell(file); }
    void file_close(int16_t file) override { inner_.file_close(file); }

    void console_write(const char* text, size_t length) override {
        inner_.console_write(text, length);
    }
    const char* env_get(const char* name) override { return inner_.env_get(name); }
    int key_read() override { return inner_.key_read(); }
    void break_handler_set(BreakHandler handler) override { inner_.break_handler_set(handler); }
    void exit_routine_add(void (*routine)()) override { inner_.exit_routine_add(routine); }

  private:
    bool answer(uint16_t port, uint16_t& value) {
        auto scripted = scripted_.find(port);
        if (scripted != scripted_.end() && !scripted->second.empty()) {
            value = scripted->second.front();
            scripted->second.pop_front();
            return true;
        }
        return answer_ && answer_(port, value);
    }

    PlatformBackend& inner_;
    std::vector<PortAccess> accesses_;
    std::map<uint16_t, std::deque<uint16_t>> scripted_;
    ReadAnswer answer_;
};
