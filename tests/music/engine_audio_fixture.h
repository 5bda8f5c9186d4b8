#pragma once
#include "music/kernel_settings.h"
#include "music/music.h"
#include "platform/wince/tick_count.h"
#include "platform/wince/waveform_test_backend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

// An engine on the test wave driver, with the audio settings it was given
// put back afterwards and a manual clock, so the devices' sleeps take no time.
class EngineAudio : public testing::Test {
protected:
    void SetUp() override
    {
        UseTestWaveBackend(true);
        SetTestWaveDeviceCount(1, 1);
        UseManualClock(true, 1000);
    }

    void TearDown() override
    {
        if (music)
            music->OnStateChange = nullptr; // a test's handler is gone before the engine
        music.reset();
        EXPECT_EQ(TestWaveOpenDeviceCount(), 0u) << "an engine left a device open";
        UseManualClock(false);
        UseTestWaveBackend(false);
        SampleRate = saved.sampleRate;
        FramesPerBuffer = saved.framesPerBuffer;
        BufferCount = saved.bufferCount;
    }

    void UseSettings(uint16_t sampleRate, int32_t bufferCount)
    {
        SampleRate = sampleRate;
        FramesPerBuffer = sampleRate / BuffersPerSecond;
        BufferCount = bufferCount;
    }

    TMusic& Open()
    {
        music = std::make_unique<TMusic>(nullptr, true);
        return *music;
    }

    // Plays the oldest queued output buffer; its bytes as frames.
    std::vector<TStereoFrame> PlayOne()
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(CompleteTestWaveOut(music->WaveOut.Handle, &bytes));
        std::vector<TStereoFrame> frames(bytes.size() / sizeof(TStereoFrame));
        if (!frames.empty())
            std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(TStereoFrame));
        return frames;
    }

    std::unique_ptr<TMusic> music;

private:
    struct {
        uint16_t sampleRate = SampleRate;
        int32_t framesPerBuffer = FramesPerBuffer;
        int32_t bufferCount = BufferCount;
    } saved;
};
