// The virtual PC's own cost: port accesses through the seam, and the CPU an idle live
// machine takes (the program waiting for a key while the BIOS timer ticks and the sound
// output runs).
#include <benchmark/benchmark.h>

#include <ctime>

#include "emu/core/machine.h"
#include "platform/host/backend.h"
#include "platform/platform.h"

namespace {

void port_accesses(benchmark::State& state, emu::TimeMode mode) {
    emu::MachineConfig config = emu::test_config();
    config.time = mode;
    emu::Machine machine{config};
    PlatformInstall installed{machine};
    for (auto _ : state) {
        port_out(0x21, 0xB8);
        benchmark::DoNotOptimize(port_in(0x3DA));
        benchmark::DoNotOptimize(port_in(0x40));
        port_out(0x0C, 0);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

void BM_PortAccessDeterministic(benchmark::State& state) {
    port_accesses(state, emu::TimeMode::deterministic);
}
BENCHMARK(BM_PortAccessDeterministic);

void BM_PortAccessLive(benchmark::State& state) { port_accesses(state, emu::TimeMode::live); }
BENCHMARK(BM_PortAccessLive);

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// An idle live machine for three seconds: key_read waits for a scripted key.
void BM_IdleLiveMachine(benchmark::State& state) {
    constexpr int SECONDS = 3;
    for (auto _ : state) {
        emu::MachineConfig config = emu::test_config();
        config.time = emu::TimeMode::live;
        config.key_script = std::deque<emu::ScriptedKey>{{emu::from_ms(SECONDS * 1000), 'q'}};
        emu::Machine machine{config};
        PlatformInstall installed{machine};
        double cpu_before = process_cpu_seconds();
        benchmark::DoNotOptimize(key_read());
        double cpu = process_cpu_seconds() - cpu_before;
        state.counters["cpu_ms"] = cpu * 1000;
        state.counters["cpu_percent"] = cpu / SECONDS * 100;
        state.counters["bios_ticks"] = machine.bios().ticks();
    }
}
BENCHMARK(BM_IdleLiveMachine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
