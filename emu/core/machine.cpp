#include "emu/core/machine.h"

#include <cstdio>
#include <cstdlib>

#include "emu/host/sdl_sink.h"
#include "emu/host/wav_sink.h"

namespace emu {

namespace {

constexpr int BREAK_EXIT_STATUS = 130;
constexpr int64_t KEY_POLL_LIMIT_NS = 100'000'000;  // how long a key wait goes unchecked

void claim(IoBus& bus, uint16_t first, uint32_t count, PortDevice& device) {
    if (!bus.claim(first, count, device)) {
        std::fprintf(stderr, "emu: port %Xh claimed twice\n", first);
        std::abort();
    }
}

}  // namespace

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      clock_(config_.time),
      pic_(faults_),
      pit_(clock_, pic_, scheduler_),
      dma_(memory_, faults_),
      vga_(clock_),
      bios_(memory_, bus_, routines_, [this](uint8_t number) { software_interrupt(number); }),
      audio_(config_.audio_rate, null_sink_),
      board_{clock_, memory_, bus_, scheduler_, pic_, dma_, audio_, faults_},
      environment_(config_.environment),
      key_stream_(config_.key_fd) {
    claim(bus_, PIC_MASTER_PORT, 2, pic_);
    claim(bus_, PIC_SLAVE_PORT, 2, pic_);
    claim(bus_, 0x40, 4, pit_);
    claim(bus_, 0x61, 1, pit_);
    claim(bus_, 0x00, 16, dma_);
    claim(bus_, 0x80, 16, dma_);
    claim(bus_, 0xC0, 32, dma_);
    claim(bus_, 0x3DA, 1, vga_);
    if (config_.ems_pages > 0) {
        ems_ = std::make_unique<EmsDriver>(memory_, config_.ems_pages);
        routines_.add(EmsDriver::entry(), [this](Registers& registers) { ems_->call(registers); });
        memory_.set_vector(0x67, EmsDriver::entry());
    }
    if (config_.catch_quit_signals) catch_quit_signals();
    open_sink();
    scheduler_.add(audio_);
    for (const CardConfig& card_config : config_.cards) {
        std::unique_ptr<Card> card = make_card(card_config, board_);
        if (card) attach_card(std::move(card));
    }
    last_call_wall_ = clock_.wall();
}

Machine::~Machine() {
    shutdown();
}

void Machine::open_sink() {
    SinkKind kind = config_.sink;
    if (kind == SinkKind::automatic) kind = clock_.live() ? SinkKind::live : SinkKind::wav;
    if (kind == SinkKind::live) {
        uint32_t latency = config_.audio_rate * config_.latency_ms / 1000;
        std::string why;
        sink_ = SdlSink::open(config_.audio_rate, latency, faults_, why);
        if (!sink_ && config_.sink == SinkKind::live) {
            startup_error_ = "no live audio device can be opened (" + why + ")";
            return;
        }
        if (!sink_) {
            std::fprintf(stderr, "emu: no audio device can be opened (%s); the sound goes to %s\n",
                         why.c_str(), config_.wav_path.c_str());
            kind = SinkKind::wav;
        }
    }
    if (kind == SinkKind::wav) {
        auto wav = std::make_unique<WavSink>(config_.wav_path, config_.audio_rate);
        if (!wav->ok()) {
            startup_error_ =
                wav->error().empty() ? "cannot create " + config_.wav_path : wav->error();
            return;
        }
        sink_ = std::move(wav);
    }
    if (sink_) audio_.set_sink(*sink_);
}

void Machine::attach_card(std::unique_ptr<Card> card) {
    const CardConfig& card_config = card->card_config();
    environment_.emplace(card_environment_name(card_config), card_environment_value(card_config));
    audio_.add_source(*card);
    cards_.push_back(std::move(card));
}

void Machine::run_until(VirtualTime t) {
    while (true) {
        VirtualTime next = std::min(scheduler_.next_event(), t);
        clock_.sleep_until(next);
        // A wait lets time pass even with interrupts disabled.
        if (!follows_wall()) clock_.advance_to(clock_.live() ? clock_.wall() : next);
        catch_up_after_wait();
        if (clock_.now() >= t || quit_requested()) return;
    }
}

void Machine::run_exit_routines() {
    if (exit_routines_done_) return;
    exit_routines_done_ = true;
    for (auto routine = exit_routines_.rbegin(); routine != exit_routines_.rend(); ++routine)
        (*routine)();
}

void Machine::shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    if (clock_.live()) clock_.advance_to(clock_.wall());
    audio_.run_until(clock_.now());
    audio_.set_sink(null_sink_);
    if (sink_) sink_->close();
    std::vector<std::string> errors;
    if (sink_ && !sink_->error().empty()) errors.push_back(sink_->error());
    for (const std::unique_ptr<Card>& card : cards_) {
        std::string error = card->finish_recording();
        if (!error.empty()) errors.push_back(error);
    }
    terminal_.reset();
    if (config_.print_faults) std::fprintf(stderr, "emu: %s\n", faults_.report().c_str());
    for (const std::string& error : errors) std::fprintf(stderr, "emu: %s\n", error.c_str());
    output_failed_ = !errors.empty();
}

void Machine::enter() {
    catch_up();
}

void Machine::enter_port() {
    if (!follows_wall()) {
        VirtualTime next = clock_.now() + config_.port_cost;
        clock_.advance_to(clock_.live() ? std::min(next, clock_.wall()) : next);
    }
    catch_up();
}

// Live time is the wall clock's, except where the virtual CPU runs between two interrupts:
// inside the handlers of a catch-up, which run at the moment they were due, and while the
// interrupt flag is clear, which on a real CPU is a short stretch however long the host held
// the thread up. There a port access costs its bus time, as in deterministic mode, but never
// takes time past the wall clock; the catch-up follows once interrupts are enabled again.
bool Machine::follows_wall() const {
    return clock_.live() && !catching_up_ && interrupt_flag_;
}

// A call from the program's code. Between two calls the code itself takes next to no time on
// the real machine, so a long gap since the previous call is the host holding the thread up
// mid-code: were the chips brought over it now, their interrupts would meet the program in
// the state it reached after the gap (the timer's updates switched off, say, with the card
// still playing). Such a gap counts as MAX_PROGRAM_GAP only; the lag it leaves is made good
// at the program's next wait, where nothing of it changes meanwhile.
void Machine::catch_up() {
    VirtualTime wall = clock_.wall();
    VirtualTime gap = wall - last_call_wall_;
    last_call_wall_ = wall;
    if (follows_wall()) {
        catch_up_to(std::min(wall, clock_.now() + std::min(gap, MAX_PROGRAM_GAP)));
        return;
    }
    run_due();
}

// A wait (for a key, or in run_until) has just ended: the chips are brought up to the wall
// clock, so virtual time keeps to it over a run however often the host held the thread up.
void Machine::catch_up_after_wait() {
    if (follows_wall()) {
        catch_up_to_wall();
        return;
    }
    last_call_wall_ = clock_.wall();
    run_due();
}

void Machine::run_due() {
    scheduler_.run_all_due(clock_.now());
    check_break();
    service_interrupts();
}

// When the program's thread was held up (by the host, or a long wait), the chips and their
// interrupts are brought up to the wall clock in time order, each handler running at the
// moment its interrupt was due. A late thread so does exactly what a punctual one would
// (a driver reads the DMA position its timer interrupt would have found), and the live
// device's FIFO covers the delay. A lag longer than MAX_CATCH_UP is left out of virtual time
// altogether: bringing the chips over it at once would play the cards' rings unrefilled, and
// doing all of that work in one go would make the next lag longer still, so a process short
// of CPU would fall further behind at every step. Left out, the stretch costs nothing; the
// machine goes on from where it was, and only the live device hears the gap.
void Machine::catch_up_to_wall() {
    VirtualTime wall = clock_.wall();
    if (wall - clock_.now() > MAX_CATCH_UP) {
        clock_.leave_out(wall - clock_.now());
        wall = clock_.now();
        audio_.sink().resume_after_gap();
    }
    last_call_wall_ = wall;
    catch_up_to(wall);
}

// Brings the chips and their interrupts up to `t` in time order.
void Machine::catch_up_to(VirtualTime t) {
    catching_up_ = true;
    for (VirtualTime next = scheduler_.next_event(); next <= t; next = scheduler_.next_event()) {
        clock_.advance_to(next);
        run_due();
    }
    catching_up_ = false;
    clock_.advance_to(t);
    run_due();
}

void Machine::service_interrupts() {
    while (interrupt_flag_ && nesting_ < MAX_NESTING && pic_.pending()) {
        uint8_t vector = pic_.acknowledge();
        Registers registers{};
        call_routine(memory_.vector(vector), registers);
    }
}

void Machine::call_routine(FarPtr entry, Registers& registers) {
    const Routines::Routine* routine = routines_.find(entry);
    if (routine == nullptr) return;  // a bare IRET
    bool saved_flag = interrupt_flag_;
    interrupt_flag_ = false;  // as INT and a hardware interrupt clear IF; IRET restores it
    ++nesting_;
    (*routine)(registers);
    --nesting_;
    interrupt_flag_ = saved_flag;
}

void Machine::software_interrupt(uint8_t number) {
    Registers registers{};
    call_routine(memory_.vector(number), registers);
}

void Machine::check_break() {
    bool pressed = break_pressed_ || (config_.catch_break_signal && take_break_signal());
    if (!pressed) return;
    break_pressed_ = false;
    if (break_handler_ != nullptr && break_handler_()) return;
    std::exit(BREAK_EXIT_STATUS);
}

uint8_t Machine::port_in(uint16_t port) {
    enter_port();
    return bus_.read(port);
}

uint16_t Machine::port_in_word(uint16_t port) {
    enter_port();
    return bus_.read_word(port);
}

void Machine::port_out(uint16_t port, uint8_t value) {
    enter_port();
    bus_.write(port, value);
    scheduler_.changed();
}

void Machine::port_out_word(uint16_t port, uint16_t value) {
    enter_port();
    bus_.write_word(port, value);
    scheduler_.changed();
}

FarPtr Machine::vector_get(uint8_t number) {
    enter();
    return memory_.vector(number);
}

void Machine::vector_set(uint8_t number, FarPtr entry) {
    enter();
    memory_.set_vector(number, entry);
}

FarPtr Machine::vector_entry(InterruptHandler handler) {
    return routines_.entry_for(handler);
}

void Machine::vector_call(FarPtr entry) {
    enter();
    Registers registers{};
    call_routine(entry, registers);
}

uint16_t Machine::interrupts_disable() {
    enter();
    uint16_t previous = interrupt_flag_ ? FLAG_IF : 0;
    interrupt_flag_ = false;
    return previous;
}

void Machine::interrupts_restore(uint16_t state) {
    interrupt_flag_ = (state & FLAG_IF) != 0;
    enter();
}

void Machine::interrupts_enable() {
    interrupt_flag_ = true;
    enter();
}

void Machine::int67(Registers& registers) {
    enter();
    call_routine(memory_.vector(0x67), registers);
}

uint16_t Machine::dos_alloc(uint32_t bytes) {
    enter();
    return dos_memory_.alloc(bytes);
}

bool Machine::dos_resize(uint16_t segment, uint32_t bytes) {
    enter();
    return dos_memory_.resize(segment, bytes);
}

void Machine::dos_free(uint16_t segment) {
    enter();
    dos_memory_.free(segment);
}

int16_t Machine::file_open(const char* name) {
    enter();
    return files_.open(name);
}

int32_t Machine::file_read(int16_t file, void* buffer, uint16_t count) {
    enter();
    return files_.read(file, buffer, count);
}

int32_t Machine::file_seek(int16_t file, int32_t offset, SeekFrom from) {
    enter();
    return files_.seek(file, offset, from);
}

int32_t Machine::file_tell(int16_t file) {
    enter();
    return files_.tell(file);
}

void Machine::file_close(int16_t file) {
    enter();
    files_.close(file);
}

void Machine::console_write(const char* text, size_t length) {
    enter();
    if (config_.console) {
        config_.console(std::string_view(text, length));
        return;
    }
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

const char* Machine::env_get(const char* name) {
    enter();
    auto found = environment_.find(name);
    return found == environment_.end() ? nullptr : found->second.c_str();
}

int Machine::key_read() {
    enter();
    if (quit_requested()) return KeyStream::END_KEY;
    if (config_.key_script) return next_scripted_key();
    if (config_.key_fd < 0) return KeyStream::END_KEY;
    if (config_.raw_terminal && !terminal_)
        terminal_ = std::make_unique<TerminalMode>(config_.key_fd);
    return next_streamed_key();
}

int Machine::next_scripted_key() {
    std::deque<ScriptedKey>& script = *config_.key_script;
    if (script.empty()) return KeyStream::END_KEY;
    ScriptedKey key = script.front();
    script.pop_front();
    run_until(key.at);
    return quit_requested() ? KeyStream::END_KEY : key.key;
}

int Machine::next_streamed_key() {
    if (!clock_.live()) return key_stream_.read();  // virtual time stands still meanwhile
    while (true) {
        if (std::optional<int> key = key_stream_.poll()) return *key;
        VirtualTime next = scheduler_.next_event();
        int64_t wait_ns = KEY_POLL_LIMIT_NS;
        if (next != NEVER)
            wait_ns = std::clamp<int64_t>(to_ns(next - clock_.wall()), 0, KEY_POLL_LIMIT_NS);
        key_stream_.wait(wait_ns);
        if (!follows_wall()) clock_.advance_to(clock_.wall());
        catch_up_after_wait();
        if (quit_requested()) return KeyStream::END_KEY;
    }
}

void Machine::break_handler_set(BreakHandler handler) {
    enter();
    break_handler_ = handler;
    if (config_.catch_break_signal) catch_break_signal(handler != nullptr);
}

void Machine::exit_routine_add(void (*routine)()) {
    enter();
    if (exit_routines_.size() < MAX_EXIT_ROUTINES) exit_routines_.push_back(routine);
}

}  // namespace emu
