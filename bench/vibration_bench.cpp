// The vibrator's pulses as the game step gives them, on a device folder of
// the disk: Vibrate(0) at every step while the laser fires, Vibrate(4) and
// Vibrate(8) after each explosion frame. The game step stands still for the
// whole pulse, so a pulse should last its length and no more.
#include "app/app.h"
#include "platform/lcl/qt_application.h"
#include "platform/wince/nled.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TApp> app;

void Vibrate(benchmark::State& state)
{
    const auto milliseconds = static_cast<int32_t>(state.range(0));
    const UINT vibrator = EmulatedLedCount() - 1;
    for (auto _ : state)
        app->Vibrate(milliseconds);
    // The journal starts afresh now and then, so only the last pulse is looked at.
    const auto changes = EmulatedLedChanges();
    const bool pulsed = changes.size() >= 2 && changes[changes.size() - 2].State == 1 && changes.back().State == 0 &&
                        changes.back().Led == vibrator;
    if (!pulsed || EmulatedLedState(vibrator) != 0)
        state.SkipWithError("a pulse did not switch the vibrator on and off");
}

BENCHMARK(Vibrate)->Arg(0)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string device = (std::filesystem::temp_directory_path() / "zandrovel-vibration-bench-XXXXXX").string();
    if (!mkdtemp(device.data()))
        return 1;
    setenv("ZANDROVEL_DEVICE_DIR", device.c_str(), 1);
    EnsureQtApplication();
    // A second copy's window is not looked for.
    app = std::make_unique<TApp>(u"zandrovel", 0, 0, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.reset();
    std::filesystem::remove_all(device);
    return 0;
}
