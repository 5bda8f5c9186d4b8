#include "platform/wince/waveform.h"
#include "platform/wince/waveform_test_backend.h"
#include "tests/platform/waveform_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

constexpr DWORD FunctionCallback = CALLBACK_FUNCTION | WAVE_ALLOWSYNC;
constexpr HWAVE Sentinel = 0xDEADBEEF;

class Waveform : public testing::Test {
protected:
    void SetUp() override
    {
        UseTestWaveBackend(true);
        SetTestWaveDeviceCount(1, 1);
    }
    void TearDown() override
    {
        EXPECT_EQ(TestWaveOpenDeviceCount(), 0u) << "a test left a device open";
        UseTestWaveBackend(false);
    }

    HWAVEOUT OpenOut()
    {
        HWAVEOUT out = Sentinel;
        const WAVEFORMATEX format = Pcm(2, 8000, 16);
        EXPECT_EQ(ResultName(waveOutOpen(&out, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(),
                                         FunctionCallback)),
                  "MMSYSERR_NOERROR");
        return out;
    }

    HWAVEIN OpenIn()
    {
        HWAVEIN in = Sentinel;
        const WAVEFORMATEX format = Pcm(2, 8000, 16);
        EXPECT_EQ(ResultName(waveInOpen(&in, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(),
                                        FunctionCallback)),
                  "MMSYSERR_NOERROR");
        return in;
    }

    // Four 8-byte buffers, each filled with its own byte value.
    struct Buffers : TestBuffers<8, 4> {
        Buffers()
        {
            for (size_t i = 0; i < data.size(); ++i)
                data[i].fill(static_cast<char>(0x10 + i));
        }
    };

    WaveLog log;
};

// ---- opening ----

struct OpenCase {
    const char* name;
    bool nullHandle;
    bool nullFormat;
    WAVEFORMATEX format;
    UINT deviceId;
    DWORD flags;
    bool nullCallback;
    const char* result;
};

TEST_F(Waveform, OpenRefusesBadArgumentsAndLeavesNoHandle)
{
    WAVEFORMATEX adpcm = Pcm(2, 8000, 16);
    adpcm.wFormatTag = 2;
    WAVEFORMATEX wrongBlock = Pcm(2, 8000, 16);
    wrongBlock.nBlockAlign = 2;
    WAVEFORMATEX wrongByteRate = Pcm(2, 8000, 16);
    wrongByteRate.nAvgBytesPerSec = 16000;
    const OpenCase cases[] = {
        {"no handle address", true, false, Pcm(2, 8000, 16), WAVE_MAPPER, FunctionCallback, false,
         "MMSYSERR_INVALPARAM"},
        {"no format", false, true, Pcm(2, 8000, 16), WAVE_MAPPER, FunctionCallback, false, "MMSYSERR_INVALPARAM"},
        {"window callback", false, false, Pcm(2, 8000, 16), WAVE_MAPPER, 0x10000, false, "MMSYSERR_INVALFLAG"},
        {"unknown flag", false, false, Pcm(2, 8000, 16), WAVE_MAPPER, FunctionCallback | 0x8, false,
         "MMSYSERR_INVALFLAG"},
        {"function without address", false, false, Pcm(2, 8000, 16), WAVE_MAPPER, FunctionCallback, true,
         "MMSYSERR_INVALPARAM"},
        {"not PCM", false, false, adpcm, WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"three channels", false, false, Pcm(3, 8000, 16), WAVE_MAPPER, FunctionCallback, false,
         "WAVERR_BADFORMAT"},
        {"no channel", false, false, Pcm(0, 8000, 16), WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"12 bits", false, false, Pcm(2, 8000, 12), WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"rate below 100", false, false, Pcm(2, 99, 16), WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"block align", false, false, wrongBlock, WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"byte rate", false, false, wrongByteRate, WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"device 1 of 1", false, false, Pcm(2, 8000, 16), 1, FunctionCallback, false, "MMSYSERR_BADDEVICEID"},
        {"device -2", false, false, Pcm(2, 8000, 16), static_cast<UINT>(-2), FunctionCallback, false,
         "MMSYSERR_BADDEVICEID"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWAVEOUT out = Sentinel;
        HWAVEIN in = Sentinel;
        const WAVECALLBACK callback = c.nullCallback ? nullptr : &WaveLog::Receive;
        EXPECT_EQ(ResultName(waveOutOpen(c.nullHandle ? nullptr : &out, c.deviceId,
                                         c.nullFormat ? nullptr : &c.format, callback, log.Instance(), c.flags)),
                  c.result);
        EXPECT_EQ(ResultName(waveInOpen(c.nullHandle ? nullptr : &in, c.deviceId,
                                        c.nullFormat ? nullptr : &c.format, callback, log.Instance(), c.flags)),
                  c.result);
        EXPECT_EQ(out, c.nullHandle ? Sentinel : 0u);
        EXPECT_EQ(in, c.nullHandle ? Sentinel : 0u);
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Waveform, OpenTakesEveryDeviceIdTheDriverHas)
{
    SetTestWaveDeviceCount(3, 2);
    const WAVEFORMATEX format = Pcm(1, 11025, 8);
    HWAVEOUT out = 0;
    ASSERT_EQ(ResultName(waveOutOpen(&out, 2, &format, nullptr, 0, CALLBACK_NULL)), "MMSYSERR_NOERROR");
    HWAVEIN in = 0;
    EXPECT_EQ(ResultName(waveInOpen(&in, 2, &format, nullptr, 0, CALLBACK_NULL)), "MMSYSERR_BADDEVICEID");
    ASSERT_EQ(ResultName(waveInOpen(&in, 1, &format, nullptr, 0, CALLBACK_NULL)), "MMSYSERR_NOERROR");
    EXPECT_NE(out, in);
    ASSERT_TRUE(TestWaveDevice(out));
    EXPECT_EQ(TestWaveDevice(out)->DeviceId, 2u);
    EXPECT_EQ(TestWaveDevice(out)->Format.nSamplesPerSec, 11025u);
    EXPECT_EQ(TestWaveDevice(in)->DeviceId, 1u);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(Waveform, WithoutDevicesEvenTheDefaultFails)
{
    SetTestWaveDeviceCount(0, 0);
    const WAVEFORMATEX format = Pcm(2, 8000, 16);
    HWAVEOUT out = Sentinel;
    EXPECT_EQ(ResultName(waveOutOpen(&out, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(),
                                     FunctionCallback)),
              "MMSYSERR_NODRIVER");
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Waveform, OpenAndCloseNoticesComeFromTheDriverThreadDuringTheCall)
{
    const HWAVEOUT out = OpenOut();
    ASSERT_EQ(log.Messages(), std::vector<UINT>{MM_WOM_OPEN});
    EXPECT_EQ(log.Entries()[0].Device, out);
    EXPECT_NE(log.Entries()[0].Thread, std::this_thread::get_id());
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(log.Messages(), (std::vector<UINT>{MM_WOM_OPEN, MM_WOM_CLOSE}));
    EXPECT_NE(log.Entries()[1].Thread, std::this_thread::get_id());

    const HWAVEIN in = OpenIn();
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(log.Messages(), (std::vector<UINT>{MM_WOM_OPEN, MM_WOM_CLOSE, MM_WIM_OPEN, MM_WIM_CLOSE}));
}

// ---- handles ----

TEST_F(Waveform, EveryCallRefusesAHandleThatIsNotAnOpenDeviceOfItsKind)
{
    const HWAVEOUT closedOut = OpenOut();
    ASSERT_EQ(waveOutClose(closedOut), MMSYSERR_NOERROR);
    const HWAVEOUT openOut = OpenOut();
    const HWAVEIN openIn = OpenIn();
    WAVEHDR header{};
    const HWAVE outHandles[] = {0, Sentinel, closedOut, openIn};
    for (HWAVE handle : outHandles) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(ResultName(waveOutPrepareHeader(handle, &header, sizeof header)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveOutWrite(handle, &header, sizeof header)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveOutReset(handle)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveOutUnprepareHeader(handle, &header, sizeof header)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveOutClose(handle)), "MMSYSERR_INVALHANDLE");
    }
    const HWAVE inHandles[] = {0, Sentinel, closedOut, openOut};
    for (HWAVE handle : inHandles) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(ResultName(waveInPrepareHeader(handle, &header, sizeof header)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveInAddBuffer(handle, &header, sizeof header)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveInStart(handle)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveInStop(handle)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveInReset(handle)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveInUnprepareHeader(handle, &header, sizeof header)), "MMSYSERR_INVALHANDLE");
        EXPECT_EQ(ResultName(waveInClose(handle)), "MMSYSERR_INVALHANDLE");
    }
    EXPECT_EQ(header.dwFlags, 0u);
    EXPECT_EQ(waveOutClose(openOut), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(openIn), MMSYSERR_NOERROR);
}

// ---- headers ----

TEST_F(Waveform, HeaderCallsCheckTheHeaderAndItsState)
{
    const HWAVEOUT out = OpenOut();
    char data[4] = {};
    WAVEHDR header{data, sizeof data, 0, 0, 0, 0, nullptr, 0};
    WAVEHDR noData{nullptr, 4, 0, 0, 0, 0, nullptr, 0};
    EXPECT_EQ(ResultName(waveOutPrepareHeader(out, nullptr, sizeof(WAVEHDR))), "MMSYSERR_INVALPARAM");
    EXPECT_EQ(ResultName(waveOutPrepareHeader(out, &header, sizeof(WAVEHDR) - 1)), "MMSYSERR_INVALPARAM");
    EXPECT_EQ(ResultName(waveOutPrepareHeader(out, &noData, sizeof(WAVEHDR))), "MMSYSERR_INVALPARAM");
    EXPECT_EQ(ResultName(waveOutWrite(out, &header, sizeof header)), "WAVERR_UNPREPARED");

    ASSERT_EQ(waveOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED);
    ASSERT_EQ(waveOutWrite(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(ResultName(waveOutWrite(out, &header, sizeof header)), "WAVERR_STILLPLAYING");
    EXPECT_EQ(ResultName(waveOutUnprepareHeader(out, &header, sizeof header)), "WAVERR_STILLPLAYING");
    EXPECT_EQ(ResultName(waveOutClose(out)), "WAVERR_STILLPLAYING");
    EXPECT_EQ(TestWaveDevice(out)->Queued, 1u);

    ASSERT_TRUE(CompleteTestWaveOut(out));
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, WHDR_DONE);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// ---- output ----

TEST_F(Waveform, OutputBuffersComeBackInOrderOneMessageEach)
{
    const HWAVEOUT out = OpenOut();
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueOut(out));
    EXPECT_EQ(TestWaveDevice(out)->Queued, 4u);
    for (size_t i = 0; i < buffers.headers.size(); ++i) {
        std::vector<uint8_t> played;
        ASSERT_TRUE(CompleteTestWaveOut(out, &played));
        EXPECT_EQ(played, std::vector<uint8_t>(8, static_cast<uint8_t>(0x10 + i)));
    }
    EXPECT_FALSE(CompleteTestWaveOut(out));
    EXPECT_EQ(log.Headers(MM_WOM_DONE), buffers.Headers());
    EXPECT_EQ(log.Entries().back().Thread, std::this_thread::get_id()) << "the test is the driver here";
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(Waveform, ABufferQueuedAgainFromItsCallbackKeepsItsTurn)
{
    log.Requeue = true;
    const HWAVEOUT out = OpenOut();
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueOut(out, 3));
    for (int played = 0; played < 7; ++played)
        ASSERT_TRUE(CompleteTestWaveOut(out));
    EXPECT_EQ(TestWaveDevice(out)->Queued, 3u);
    const std::vector<WAVEHDR*> done = log.Headers(MM_WOM_DONE);
    ASSERT_EQ(done.size(), 7u);
    for (size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(done[i], &buffers.headers[i % 3]) << "message " << i;
    log.Requeue = false;
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(Waveform, ResetGivesEveryQueuedBufferBackBeforeItReturns)
{
    const HWAVEOUT out = OpenOut();
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueOut(out));
    ASSERT_TRUE(CompleteTestWaveOut(out));
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    EXPECT_EQ(TestWaveDevice(out)->Queued, 0u);
    EXPECT_EQ(log.Headers(MM_WOM_DONE), buffers.Headers());
    const auto entries = log.Entries();
    EXPECT_NE(entries.back().Thread, std::this_thread::get_id());
    for (const WAVEHDR& header : buffers.headers)
        EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR) << "a reset with nothing queued";
    EXPECT_EQ(log.Headers(MM_WOM_DONE).size(), 4u);
    // Buffers written after a reset play again.
    ASSERT_EQ(waveOutWrite(out, &buffers.headers[2], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    std::vector<uint8_t> played;
    ASSERT_TRUE(CompleteTestWaveOut(out, &played));
    EXPECT_EQ(played, std::vector<uint8_t>(8, 0x12));
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// ---- input ----

TEST_F(Waveform, InputBuffersFillOnlyWhileRecordingAndComeBackInOrder)
{
    const HWAVEIN in = OpenIn();
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueIn(in, 3));
    const char sound[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_FALSE(FillTestWaveIn(in, sound, 8)) << "not started";
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    EXPECT_TRUE(TestWaveDevice(in)->Started);
    ASSERT_TRUE(FillTestWaveIn(in, sound, sizeof sound));
    ASSERT_TRUE(FillTestWaveIn(in, sound + 6, 3));
    EXPECT_EQ(log.Headers(MM_WIM_DATA), buffers.Headers(2));
    EXPECT_EQ(buffers.headers[0].dwBytesRecorded, 8u);
    EXPECT_EQ(std::memcmp(buffers.data[0].data(), sound, 8), 0);
    EXPECT_EQ(buffers.headers[1].dwBytesRecorded, 3u);
    EXPECT_EQ(std::memcmp(buffers.data[1].data(), sound + 6, 3), 0);
    EXPECT_EQ(buffers.data[1][3], 0x11) << "bytes past the recording stay";
    EXPECT_EQ(buffers.headers[1].dwFlags, WHDR_PREPARED | WHDR_DONE);

    ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
    EXPECT_FALSE(FillTestWaveIn(in, sound, 8));
    EXPECT_EQ(TestWaveDevice(in)->Queued, 1u) << "stop keeps empty buffers queued";
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(log.Headers(MM_WIM_DATA).back(), &buffers.headers[2]);
    EXPECT_EQ(buffers.headers[2].dwBytesRecorded, 0u);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

} // namespace
