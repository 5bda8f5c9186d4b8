/*
 * Tests TWaveDevice against a test waveform backend that SetUp switches on with device counts of 1
 * and 1. TearDown requires that no device is left open. A Listener takes the place of the engine's
 * callback target. WaveDeviceCallback gets the device record's address as its instance value and
 * passes the record's Tag, the low 16 bits of the message and both parameters to the callback
 * given to Init or Open. The tests cover how the format is filled, how every call is refused after
 * a failed open, how headers are prepared, how close hands queued buffers back, and how buffers
 * written again from inside the callback cycle in order.
 */
#include "music/wave_device.h"
#include "platform/wince/waveform_test_backend.h"
#include "tests/platform/waveform_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// One callback as the Listener recorded it. The defaulted == lets whole recorded sequences be
// compared with EXPECT_EQ.
struct Received {
    uintptr_t Tag;
    uint16_t Message;
    uintptr_t Param1;
    uintptr_t Param2;
    bool operator==(const Received&) const = default;
};

// Stands where the engine's callback method stands.
class Listener {
public:
    // The lock serialises recording with All() and StopRequeue(). When requeue is on, a finished
    // output buffer (param1 carries its WAVEHDR) is written straight back to the device from
    // inside the callback, while the lock is still held.
    void Receive(uintptr_t tag, uint16_t message, uintptr_t param1, uintptr_t param2)
    {
        std::lock_guard lock(mutex_);
        received_.push_back({tag, message, param1, param2});
        if (requeue_ && message == MM_WOM_DONE)
            device_->WriteOut(reinterpret_cast<WAVEHDR*>(param1));
    }
    // The returned callback is bound to this object, so the Listener must outlive every device
    // opened with it. The fixture member does.
    TWaveDeviceCallback Callback() { return TWaveDeviceCallback::Of<&Listener::Receive>(this); }
    // This is not locked, so it is called before the device is opened, while no callback can yet
    // arrive.
    void RequeueOn(TWaveDevice* device)
    {
        device_ = device;
        requeue_ = true;
    }
    // Once this returns, no later MM_WOM_DONE is written back, because a Receive already running
    // holds the lock until it has finished.
    void StopRequeue()
    {
        std::lock_guard lock(mutex_);
        requeue_ = false;
    }
    // Returns a copy, so the caller can look at it without holding the lock.
    std::vector<Received> All()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<uint16_t> Messages()
    {
        std::vector<uint16_t> messages;
        for (const Received& r : All())
            messages.push_back(r.Message);
        return messages;
    }

private:
    std::mutex mutex_;
    std::vector<Received> received_;
    TWaveDevice* device_ = nullptr;
    bool requeue_ = false;
};

// The tag every test hands to Init or Open. Every recorded message must carry it back.
constexpr uintptr_t Tag = 0x5A17;

class WaveDevice : public testing::Test {
protected:
    void SetUp() override
    {
        UseTestWaveBackend(true);
        SetTestWaveDeviceCount(1, 1);
    }
    void TearDown() override
    {
        // Fails any test that leaves a device open. Opens that failed must not count.
        EXPECT_EQ(TestWaveOpenDeviceCount(), 0u);
        UseTestWaveBackend(false);
    }
    Listener listener;
};

TEST_F(WaveDevice, ARecordWithoutCallbackSwallowsEveryMessage)
{
    // A zero-initialised record has no callback, so WaveDeviceCallback drops the message. OpenOut
    // with an empty callback still succeeds and stores the tag.
    TWaveDevice device{};
    WaveDeviceCallback(0, MM_WOM_DONE, reinterpret_cast<DWORD_PTR>(&device), 1, 2);
    EXPECT_EQ(device.OpenOut(2, 8000, 16, -1, {}, Tag), MMSYSERR_NOERROR);
    EXPECT_EQ(device.CloseOut(), MMSYSERR_NOERROR);
    EXPECT_EQ(device.Tag, Tag);
}

TEST_F(WaveDevice, TheCallbackGetsTheTagThe16BitMessageAndBothParametersUnchanged)
{
    TWaveDevice device{};
    device.Init(listener.Callback(), Tag);
    const uintptr_t param1 = static_cast<uintptr_t>(0xFEDCBA9876543210u);
    // The message 0x7003BD reaches the callback as 0x03BD. The first argument is not passed on.
    // Where uintptr_t is 64 bits wide, param1 fills all of them, so cutting it short would show.
    WaveDeviceCallback(0x1234, 0x7003BD, reinterpret_cast<DWORD_PTR>(&device), param1, 0xFFFFFFFF);
    EXPECT_EQ(listener.All(), (std::vector<Received>{{Tag, 0x03BD, param1, 0xFFFFFFFF}}));
}

// blockAlign is channels × bits / 8, and bytesPerSecond is rate × blockAlign. For example, 2 × 16
// / 8 = 4 and 4 × 44100 = 176400. playable says whether the backend accepts the format.
struct FormatCase {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint16_t blockAlign;
    uint32_t bytesPerSecond;
    bool playable;
};

// The record is filled whether or not the device takes the format.
TEST_F(WaveDevice, OpenFillsThePcmFormatFromChannelsRateAndBits)
{
    const FormatCase cases[] = {
        {2, 8000, 16, 4, 32000, true},
        {1, 11025, 8, 1, 11025, true},
        {2, 44100, 16, 4, 176400, true},
        // The low 16 bits of 65535 x 65535 div 8, and the low 32 bits of the rate times that.
        {65535, 0xFFFFFFFF, 65535, 49152, 0xFFFF4000, false},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.rate << " Hz, " << c.bits << " bits");
        // Both directions must give the same result, which depends only on whether the format is
        // playable.
        const MMRESULT opened = c.playable ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
        TWaveDevice out{};
        ASSERT_EQ(out.OpenOut(c.channels, c.rate, c.bits, -1, listener.Callback(), Tag), opened);
        TWaveDevice in{};
        ASSERT_EQ(in.OpenIn(c.channels, c.rate, c.bits, -1, listener.Callback(), Tag), opened);
        for (TWaveDevice* device : {&out, &in}) {
            const WAVEFORMATEX& format = device->Format;
            EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(format.nChannels, c.channels);
            EXPECT_EQ(format.nSamplesPerSec, c.rate);
            EXPECT_EQ(format.nBlockAlign, c.blockAlign);
            EXPECT_EQ(format.nAvgBytesPerSec, c.bytesPerSecond);
            EXPECT_EQ(format.wBitsPerSample, c.bits);
            EXPECT_EQ(format.cbSize, 0);
            // Only an accepted open can be compared byte for byte with what the backend's device
            // received, because a refused open leaves no handle to look up.
            if (c.playable) {
                const WAVEFORMATEX given = TestWaveDevice(device->Handle)->Format;
                EXPECT_EQ(std::memcmp(&given, &format, sizeof format), 0);
            }
        }
        // Only successful opens are closed, which keeps TearDown's open count at zero.
        if (c.playable) {
            EXPECT_EQ(out.CloseOut(), MMSYSERR_NOERROR);
            EXPECT_EQ(in.CloseIn(), MMSYSERR_NOERROR);
        }
    }
}

// MM_WOM_OPEN arrives during OpenOut itself, so the callback and tag must already be in place when
// the backend opens the device.
TEST_F(WaveDevice, TheOpenNoticeAlreadyFindsTheCallback)
{
    TWaveDevice out{};
    ASSERT_EQ(out.OpenOut(2, 8000, 16, -1, listener.Callback(), Tag), MMSYSERR_NOERROR);
    EXPECT_EQ(listener.All(), (std::vector<Received>{{Tag, MM_WOM_OPEN, 0, 0}}));
    EXPECT_EQ(out.CloseOut(), MMSYSERR_NOERROR);
    EXPECT_EQ(listener.Messages(), (std::vector<uint16_t>{MM_WOM_OPEN, MM_WOM_CLOSE}));
}

// A 12-bit format and device id 7 (beyond the single device set up in SetUp) both fail. After
// that, every call returns MMSYSERR_INVALHANDLE and no callback fires, not even an open notice.
TEST_F(WaveDevice, AnOpenThatFailsLeavesARecordEveryCallRefuses)
{
    TWaveDevice out{};
    EXPECT_EQ(ResultName(out.OpenOut(2, 8000, 12, -1, listener.Callback(), Tag)), "WAVERR_BADFORMAT");
    TWaveDevice in{};
    EXPECT_EQ(ResultName(in.OpenIn(2, 8000, 16, 7, listener.Callback(), Tag)), "MMSYSERR_BADDEVICEID");
    std::array<char, 320> data{};
    WAVEHDR header{};
    EXPECT_EQ(ResultName(out.PrepareOut(&header, data.data(), data.size(), 0)), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(header.lpData, data.data()) << "the header is filled all the same";
    EXPECT_EQ(ResultName(out.WriteOut(&header)), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(ResultName(out.UnprepareOut(&header)), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(ResultName(out.CloseOut()), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(ResultName(in.PrepareIn(&header, data.data(), data.size())), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(ResultName(in.AddIn(&header)), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(ResultName(in.StartIn()), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(ResultName(in.StopIn()), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(ResultName(in.UnprepareIn(&header)), "MMSYSERR_INVALHANDLE");
    EXPECT_EQ(ResultName(in.CloseIn()), "MMSYSERR_INVALHANDLE");
    EXPECT_TRUE(listener.All().empty());
}

TEST_F(WaveDevice, PrepareFillsTheWholeHeaderSoAStaleOneCanBePreparedAgain)
{
    TWaveDevice out{};
    ASSERT_EQ(out.OpenOut(2, 8000, 16, -1, listener.Callback(), Tag), MMSYSERR_NOERROR);
    std::array<char, 320> data{};
    WAVEHDR stale{};
    stale.dwFlags = WHDR_PREPARED | WHDR_INQUEUE | WHDR_DONE; // left from an earlier opening
    stale.dwBytesRecorded = 99;
    stale.dwUser = 7;
    stale.lpNext = &stale;
    stale.reserved = 5;
    // Prepare must set the buffer pointer, the length and the loop count (3 here), zero every
    // other field, and leave exactly WHDR_PREPARED in dwFlags. Otherwise flags from an earlier
    // opening would make the header look queued or done.
    ASSERT_EQ(ResultName(out.PrepareOut(&stale, data.data(), data.size(), 3)), "MMSYSERR_NOERROR");
    EXPECT_EQ(stale.lpData, data.data());
    EXPECT_EQ(stale.dwBufferLength, 320u);
    EXPECT_EQ(stale.dwLoops, 3u);
    EXPECT_EQ(stale.dwBytesRecorded, 0u);
    EXPECT_EQ(stale.dwUser, 0u);
    EXPECT_EQ(stale.dwFlags, WHDR_PREPARED);
    EXPECT_EQ(stale.lpNext, nullptr);
    EXPECT_EQ(stale.reserved, 0u);
    EXPECT_EQ(out.UnprepareOut(&stale), MMSYSERR_NOERROR);
    EXPECT_EQ(out.CloseOut(), MMSYSERR_NOERROR);

    TWaveDevice in{};
    ASSERT_EQ(in.OpenIn(2, 8000, 16, -1, listener.Callback(), Tag), MMSYSERR_NOERROR);
    stale.dwFlags = WHDR_INQUEUE;
    stale.dwLoops = 3;
    // Input preparation takes no loop count, so dwLoops comes back 0 even though it was 3. The
    // length is the 80 bytes passed.
    ASSERT_EQ(ResultName(in.PrepareIn(&stale, data.data(), 80)), "MMSYSERR_NOERROR");
    EXPECT_EQ(stale.dwLoops, 0u);
    EXPECT_EQ(stale.dwBufferLength, 80u);
    EXPECT_EQ(stale.dwFlags, WHDR_PREPARED);
    EXPECT_EQ(in.UnprepareIn(&stale), MMSYSERR_NOERROR);
    EXPECT_EQ(in.CloseIn(), MMSYSERR_NOERROR);
}

// Closing with one buffer in each queue hands the buffer back first. MM_WOM_DONE with the output
// header comes before MM_WOM_CLOSE, and MM_WIM_DATA with the input header comes before
// MM_WIM_CLOSE.
TEST_F(WaveDevice, CloseGivesQueuedBuffersBackBeforeClosing)
{
    TWaveDevice out{};
    ASSERT_EQ(out.OpenOut(2, 8000, 16, -1, listener.Callback(), Tag), MMSYSERR_NOERROR);
    TWaveDevice in{};
    ASSERT_EQ(in.OpenIn(2, 8000, 16, -1, listener.Callback(), Tag), MMSYSERR_NOERROR);
    std::array<std::array<char, 320>, 2> data{};
    std::array<WAVEHDR, 2> headers{};
    ASSERT_EQ(out.PrepareOut(&headers[0], data[0].data(), 320, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(out.WriteOut(&headers[0]), MMSYSERR_NOERROR);
    ASSERT_EQ(in.PrepareIn(&headers[1], data[1].data(), 320), MMSYSERR_NOERROR);
    ASSERT_EQ(in.AddIn(&headers[1]), MMSYSERR_NOERROR);
    EXPECT_EQ(ResultName(out.CloseOut()), "MMSYSERR_NOERROR");
    EXPECT_EQ(ResultName(in.CloseIn()), "MMSYSERR_NOERROR");
    const std::vector<Received> all = listener.All();
    const std::vector<Received> expected = {
        {Tag, MM_WOM_OPEN, 0, 0},
        {Tag, MM_WIM_OPEN, 0, 0},
        {Tag, MM_WOM_DONE, reinterpret_cast<uintptr_t>(&headers[0]), 0},
        {Tag, MM_WOM_CLOSE, 0, 0},
        {Tag, MM_WIM_DATA, reinterpret_cast<uintptr_t>(&headers[1]), 0},
        {Tag, MM_WIM_CLOSE, 0, 0},
    };
    EXPECT_EQ(all, expected);
}

TEST_F(WaveDevice, BuffersWrittenAgainFromTheCallbackCycleInOrder)
{
    TWaveDevice out{};
    // Every finished buffer is written back from inside the callback. With three written, five
    // completions must play buffers 0, 1, 2, 0, 1 in that order.
    listener.RequeueOn(&out);
    ASSERT_EQ(out.OpenOut(2, 8000, 16, -1, listener.Callback(), Tag), MMSYSERR_NOERROR);
    TestBuffers<320, 3> buffers;
    buffers.FillWithCount();
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(out.PrepareOut(&buffers.headers[i], buffers.data[i].data(), 320, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(out.WriteOut(&buffers.headers[i]), MMSYSERR_NOERROR);
    }
    for (size_t i = 0; i < 5; ++i) {
        std::vector<uint8_t> played;
        // Each completion finishes one queued buffer and copies out what it played. Completion i
        // must match buffer i % 3.
        ASSERT_TRUE(CompleteTestWaveOut(out.Handle, &played));
        EXPECT_EQ(std::memcmp(played.data(), buffers.data[i % 3].data(), 320), 0) << "buffer " << i;
    }
    // Five buffers finished and five were written back, so three are still queued.
    EXPECT_EQ(TestWaveDevice(out.Handle)->Queued, 3u);
    // Requeuing is stopped before the reset, so the buffers the reset hands back are not written
    // again and each one can be unprepared.
    listener.StopRequeue();
    EXPECT_EQ(out.ResetOut(), MMSYSERR_NOERROR);
    for (WAVEHDR& header : buffers.headers)
        EXPECT_EQ(out.UnprepareOut(&header), MMSYSERR_NOERROR);
    EXPECT_EQ(out.CloseOut(), MMSYSERR_NOERROR);
}

} // namespace
