#include "music/music.h"
#include "platform/lcl/dialogs.h"
#include "platform/wince/device_path.h"
#include "platform/wince/waveform_test_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The song the game ships loads without a message and holds what the game
// plays: effect notes 0..5 of octaves 5 and 6 on track 0, the engine hum,
// note 0 of octave 3, looping on track 1, and music after them.
TEST(ShippedSong, LoadsWithTheSoundsTheGamePlays)
{
    int messages = 0;
    SetMessageDlgWatcher([&](const TMessageDlgView&) {
        ++messages;
        return mbOK;
    });
    // Loading opens the devices; here on the test driver.
    UseTestWaveBackend(true);
    auto music = std::make_unique<TMusic>(nullptr, false);
    const std::string file = DevicePathFromHost(ZANDROVEL_SOURCE_DIR "/resources/Sound.Music");
    music->LoadFromFile(file);
    music->CloseDevices();
    UseTestWaveBackend(false);
    SetMessageDlgWatcher(nullptr);
    EXPECT_EQ(messages, 0);
    ASSERT_GE(music->Tracks->CountOf(-1), 3);

    const TInstrument& effects = *music->Instruments->Items(music->Tracks->Items(0)->InstrumentIndex);
    for (const int32_t octave : {5, 6})
        for (int32_t pitch = 0; pitch < 6; ++pitch) {
            const int32_t note = octave * 12 + pitch;
            int32_t nearest = 128;
            for (int32_t key = 0; key < KeyCount; ++key)
                if (effects.Slots[key].Wave.Data && std::abs(key - note) < std::abs(nearest - note))
                    nearest = key;
            EXPECT_LT(std::abs(nearest - note), 12) << "note " << note << " has a sample near it";
        }

    const TInstrument& engine = *music->Instruments->Items(music->Tracks->Items(1)->InstrumentIndex);
    bool looped = false;
    for (const TSampleSlot& slot : engine.Slots)
        looped = looped || (slot.Wave.Data && slot.LoopMode != 0);
    EXPECT_TRUE(looped) << "the engine hum loops while it is held";
    EXPECT_GE(music->Tracks->SectionCount, 1);
    EXPECT_EQ(music->Tracks->Sections[0].Mode, 0) << "the music is a song section";
}

} // namespace
