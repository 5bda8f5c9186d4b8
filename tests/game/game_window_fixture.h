#pragma once
#include "app/path_helpers.h"
#include "app/random.h"
#include "game/main_window.h"
#include "music/kernel_settings.h"
#include "platform/lcl/bitmap_pixels.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/idle_timer.h"
#include "platform/wince/gdi.h"
#include "platform/wince/tick_count.h"
#include "platform/wince/waveform_test_backend.h"
#include "tests/support/device_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A pixel of a canvas's bitmap as $00RRGGBB.
inline uint32_t PixelAt(TCanvas& canvas, int32_t x, int32_t y)
{
    const auto bitmap = static_cast<HBITMAP>(GetCurrentObject(canvas.Handle(), OBJ_BITMAP));
    const auto pixel = ReadBitmapPixels(bitmap, x, y, 1, 1);
    return pixel ? pixel[0] & 0xFFFFFF : 0xDEADBEEF;
}

// A colour as the pixels of a bitmap hold it.
inline uint32_t AsPixel(TColor color)
{
    return uint32_t(Red(color)) << 16 | uint32_t(Green(color)) << 8 | Blue(color);
}

// The generator's outputs for the step's draws, in the order the step makes them.
struct ScriptedDraws {
    explicit ScriptedDraws(std::vector<uint32_t> values) { UseScriptedDraws(std::move(values)); }
    ~ScriptedDraws() { UseScriptedDraws({}); }
    ScriptedDraws(const ScriptedDraws&) = delete;
    ScriptedDraws& operator=(const ScriptedDraws&) = delete;
};

// The real game window on the offscreen platform, with the test audio driver,
// timers stepped by hand and a seeded generator.
class GameWindow : public testing::Test {
protected:
    static constexpr int32_t W = 343;
    static constexpr int32_t H = 557;

    GameWindow()
    {
        // The program's folder holds no song unless a test puts one there.
        ExeName = programFolder.File("zandrovel");
        std::replace(ExeName.begin(), ExeName.end(), '/', '\\');
        UseManualTimers(true);
        UseManualClock(true);
        UseTestWaveBackend(true);
        RandSeed(20261215);
        Application.CreateForm(frmMain);
        form = frmMain;
    }

    ~GameWindow() override
    {
        Application.FreeForms();
        Application.ProcessMessages();
        UseTestWaveBackend(false);
        UseManualClock(false);
        UseManualTimers(false);
        ExeName.clear();
    }

    // Shows the window and lets it become active: the first resize starts the game.
    void ShowActive()
    {
        form->Show();
        for (int i = 0; i < 20 && !form->Active(); ++i)
            Application.ProcessMessages();
        ASSERT_TRUE(form->Active());
    }

    // Makes the window again with the game's own song in the program's folder.
    void UseGameSong()
    {
        Application.FreeForms();
        std::filesystem::copy_file(ZANDROVEL_SOURCE_DIR "/resources/Sound.Music", programFolder.File("Sound.Music"));
        Application.CreateForm(frmMain);
        form = frmMain;
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(form->Timer.Tick());
    }

    // The microphone's first stereo frame, as the input device leaves it.
    void SetLevel(int16_t left, int16_t right) { form->FMusic->InBuffers[0][0] = TStereoFrame{left, right}; }

    // Both enemies and the background sprite far to the left, standing still.
    void AwayToTheLeft()
    {
        form->FEnemy1X = -W;
        form->FEnemy2X = -W;
        form->FEnemy1Speed = 0;
        form->FEnemy2Speed = 0;
        form->FStarX = -W;
        form->FStarSize = 0;
    }

    // The next step leaves the craft's size as it is: its size wobble, from
    // the sine of the step counter, is 0 there.
    void HoldTheCraftsSize()
    {
        while (std::nearbyint(std::sin(double(form->FTicks + 1)) / 1.5) != 0)
            ++form->FTicks;
    }

    QWidget* Window() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle().toStdString() == form->Caption())
                return widget;
        return nullptr;
    }

    // A pen event at a point of the window's widget (menu bar included).
    void Pen(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget* window = Window();
        ASSERT_NE(window, nullptr);
        const QPointF at(x, y);
        QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }

    TestDeviceFolder device;
    TTempFolder programFolder;
    TfrmMain* form = nullptr;
};

// The voices of a track's synthesiser with Id 0: how many, and how many of them released.
struct TrackVoices {
    int sounding = 0;
    int released = 0;
};

inline TrackVoices VoicesOf(TTrack& track)
{
    const std::lock_guard lock(EngineLock);
    TrackVoices voices;
    for (int32_t i = 0; i < track.Synth.VoiceCount; ++i) {
        if (track.Synth.Voices[i].Id != 0)
            continue;
        ++voices.sounding;
        voices.released += track.Synth.Voices[i].Released != 0;
    }
    return voices;
}
