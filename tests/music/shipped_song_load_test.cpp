#include "music/music.h"
#include "platform/host/device_path.h"
#include "platform/lcl/dialogs.h"
#include "platform/wince/waveform_test_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The game's own way in: the shipped file through LoadFromFile, with no
// message, gives the song's name and leaves the devices open.
TEST(ShippedSong, LoadsFromTheGamesFolderWithoutAMessage)
{
    int messages = 0;
    SetMessageDlgWatcher([&](const TMessageDlgView&) {
        ++messages;
        return mbOK;
    });
    UseTestWaveBackend(true);
    auto music = std::make_unique<TMusic>(nullptr, false);
    const std::string file = DevicePathFromHost(ZANDROVEL_SOURCE_DIR "/resources/Sound.Music");
    const std::string name = music->LoadFromFile(file);
    EXPECT_TRUE(music->DevicesOpen);
    music.reset();
    UseTestWaveBackend(false);
    SetMessageDlgWatcher(nullptr);

    EXPECT_EQ(messages, 0);
    EXPECT_FALSE(name.empty());
}

} // namespace
