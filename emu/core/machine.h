// The virtual PC behind the seam. One virtual CPU: the program's code, its interrupt
// handlers included, runs on the program's own thread. At every platform call the machine
// brings its chips up to the current virtual time and, when the interrupt flag is set,
// enters the pending interrupts the controllers let through; it does the same at each due
// moment while the program waits (for a key, or in run_until). The only other thread is the
// live audio device's callback, which touches nothing but its FIFO.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emu/chips/bios.h"
#include "emu/chips/dma.h"
#include "emu/chips/ems.h"
#include "emu/chips/pic.h"
#include "emu/chips/pit.h"
#include "emu/chips/vga_status.h"
#include "emu/core/cards.h"
#include "emu/core/clock.h"
#include "emu/core/dos_memory.h"
#include "emu/core/faults.h"
#include "emu/core/io_bus.h"
#include "emu/core/memory.h"
#include "emu/core/routines.h"
#include "emu/core/scheduler.h"
#include "emu/host/audio.h"
#include "emu/host/host_files.h"
#include "emu/host/keys.h"
#include "emu/host/machine_config.h"
#include "emu/host/terminal.h"
#include "platform/host/backend.h"

namespace emu {

// What a card device is plugged into.
struct Board {
    Clock& clock;
    Memory& memory;
    IoBus& bus;
    Scheduler& scheduler;
    PicPair& pic;
    DmaPair& dma;
    AudioOutput& audio;
    FaultCounters& faults;
};

class Machine : public PlatformBackend {
  public:
    static constexpr int MAX_EXIT_ROUTINES = 8;

    // Builds the chips, the BIOS and (when configured) the EMS driver, the sound output and
    // the cards that exist as devices. A sink that cannot be opened leaves a text in
    // startup_error() and no sound output.
    explicit Machine(MachineConfig config);
    ~Machine() override;

    [[nodiscard]] const std::string& startup_error() const { return startup_error_; }
    [[nodiscard]] Clock& clock() { return clock_; }
    [[nodiscard]] Memory& ram() { return memory_; }
    [[nodiscard]] IoBus& bus() { return bus_; }
    [[nodiscard]] Scheduler& scheduler() { return scheduler_; }
    [[nodiscard]] PicPair& pic() { return pic_; }
    [[nodiscard]] Pit8254& pit() { return pit_; }
    [[nodiscard]] DmaPair& dma() { return dma_; }
    [[nodiscard]] EmsDriver* ems() { return ems_.get(); }
    [[nodiscard]] Bios& bios() { return bios_; }
    [[nodiscard]] AudioOutput& audio() { return audio_; }
    [[nodiscard]] FaultCounters& faults() { return faults_; }
    [[nodiscard]] Board& board() { return board_; }
    [[nodiscard]] bool interrupt_flag() const { return interrupt_flag_; }

    // Plugs in a card and, unless the program's environment has one already, sets its
    // "BLASTER" or "ULTRASND" variable.
    void attach_card(std::unique_ptr<Card> card);
    // Lets virtual time pass while the program does nothing but take interrupts, each at
    // the moment it is due. Live mode sleeps in between. A termination signal ends the wait
    // early, so a program waiting for a far-off scripted key ends promptly.
    void run_until(VirtualTime t);
    void run_for(VirtualTime duration) { run_until(clock_.now() + duration); }
    // Ctrl-Break, as if pressed: the break handler runs at the next platform call.
    void press_break() { break_pressed_ = true; }
    // The routines registered with exit_routine_add, last first, once.
    void run_exit_routines();
    // Writes the sound due up to now, closes the sink and prints the fault counters when
    // configured, and on stderr every sound file that could not all be written. Nothing
    // runs after it.
    void shutdown();
    // After shutdown: a sound file could not all be written (the program must not end
    // as if it had succeeded).
    [[nodiscard]] bool output_failed() const { return output_failed_; }

    uint8_t* memory() override { return memory_.data(); }
    uint8_t port_in(uint16_t port) override;
    uint16_t port_in_word(uint16_t port) override;
    void port_out(uint16_t port, uint8_t value) override;
    void port_out_word(uint16_t port, uint16_t value) override;
    FarPtr vector_get(uint8_t number) override;
    void vector_set(uint8_t number, FarPtr entry) override;
    FarPtr vector_entry(InterruptHandler handler) override;
    void vector_call(FarPtr entry) override;
    uint16_t interrupts_disable() override;
    void interrupts_restore(uint16_t state) override;
    void interrupts_enable() override;
    void int67(Registers& registers) override;
    uint16_t dos_alloc(uint32_t bytes) override;
    bool dos_resize(uint16_t segment, uint32_t bytes) override;
    void dos_free(uint16_t segment) override;
    int16_t file_open(const char* name) override;
    int32_t file_read(int16_t file, void* buffer, uint16_t count) override;
    int32_t file_seek(int16_t file, int32_t offset, SeekFrom from) override;
    int32_t file_tell(int16_t file) override;
    void file_close(int16_t file) override;
    void console_write(const char* text, size_t length) override;
    const char* env_get(const char* name) override;
    int key_read() override;
    void break_handler_set(BreakHandler handler) override;
    void exit_routine_add(void (*routine)()) override;

  private:
    static constexpr uint16_t FLAG_IF = 0x0200;
    static constexpr int MAX_NESTING = 16;
    static constexpr VirtualTime MAX_CATCH_UP = from_ms(250);
    // The most a stretch of the program's code between two platform calls counts for in
    // live time; anything longer is the host's doing.
    static constexpr VirtualTime MAX_PROGRAM_GAP = from_ms(2);

    void open_sink();
    // The work every platform call starts with; a port access also costs its bus time.
    void enter();
    void enter_port();
    void catch_up();
    void catch_up_after_wait();
    void catch_up_to_wall();
    void catch_up_to(VirtualTime t);
    void run_due();
    [[nodiscard]] bool follows_wall() const;
    void service_interrupts();
    void call_routine(FarPtr entry, Registers& registers);
    void software_interrupt(uint8_t number);
    void check_break();
    [[nodiscard]] int next_scripted_key();
    [[nodiscard]] int next_streamed_key();

    MachineConfig config_;
    std::string startup_error_;
    Clock clock_;
    FaultCounters faults_;
    Memory memory_;
    DosMemory dos_memory_;
    IoBus bus_;
    Scheduler scheduler_;
    Routines routines_;
    PicPair pic_;
    Pit8254 pit_;
    DmaPair dma_;
    VgaStatus vga_;
    Bios bios_;
    std::unique_ptr<EmsDriver> ems_;
    NullSink null_sink_;
    std::unique_ptr<AudioSink> sink_;
    AudioOutput audio_;
    Board board_;
    std::vector<std::unique_ptr<Card>> cards_;
    HostFiles files_;
    std::map<std::string, std::string> environment_;
    std::unique_ptr<TerminalMode> terminal_;
    KeyStream key_stream_;
    bool interrupt_flag_ = true;
    int nesting_ = 0;
    bool catching_up_ = false;        // live mode: bringing the chips up to the wall clock
    VirtualTime last_call_wall_ = 0;  // live mode: the wall clock at the latest platform call
    BreakHandler break_handler_ = nullptr;
    bool break_pressed_ = false;
    std::vector<void (*)()> exit_routines_;
    bool exit_routines_done_ = false;
    bool shut_down_ = false;
    bool output_failed_ = false;
};

}  // namespace emu
