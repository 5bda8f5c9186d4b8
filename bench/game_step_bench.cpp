// One full game step of the real window, without vibration pulses (no App),
// at the handheld's design size and at full HD.
#include "app/random.h"
#include "game/main_window.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/idle_timer.h"
#include "platform/lcl/qt_application.h"
#include "platform/wince/tick_count.h"
#include "platform/wince/waveform_test_backend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void GameStep(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    RandSeed(1);
    Application.CreateForm(frmMain);
    TfrmMain& form = *frmMain;
    form.Show();
    form.SetBounds(0, 0, width, height);
    for (int i = 0; i < 20 && !form.Active(); ++i)
        Application.ProcessMessages();
    if (!form.Active() || form.Width() != width || form.Height() != height) {
        state.SkipWithError("the window did not become active at its size");
        Application.FreeForms();
        return;
    }
    // The pen held and moving, the laser firing now and then: every part of the step runs.
    form.FormMouseDown(&form, mbLeft, ssLeft, width / 3, height / 3);
    int32_t step = 0;
    for (auto _ : state) {
        if (++step % 50 == 0)
            form.FormMouseMove(&form, ssLeft, (step * 37) % width, (step * 53) % height);
        form.FMusic->InBuffers[0][0] = step % 7 == 0 ? TStereoFrame{20000, 20000} : TStereoFrame{0, 0};
        if (form.FLives < 1)
            form.FLives = 10;
        form.TimerTimer(&form);
    }
    Application.FreeForms();
}

BENCHMARK(GameStep)->Args({343, 557})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path device = std::filesystem::temp_directory_path() / "zandrovel-bench-device";
    setenv("ZANDROVEL_DEVICE_DIR", device.c_str(), 0);
    EnsureQtApplication();
    UseManualTimers(true);
    UseManualClock(true);
    UseTestWaveBackend(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(device);
    return 0;
}
