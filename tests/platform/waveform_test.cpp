/*
 * Drives the waveform API through its test backend, where the test itself plays the driver. SetUp
 * switches that backend on with one output and one input device, and TearDown fails any test that
 * leaves a device open. Each test opens devices that report to a WaveLog or to a
 * NumberedWaveClient, then moves audio by hand: CompleteTestWaveOut plays the head buffer,
 * PullTestWaveOut takes bytes as a device clock would, and FillTestWaveIn records into queued
 * buffers. Checks read the order, headers and threads of the logged messages, and the counters
 * that TestWaveDevice exposes.
 */
#include "platform/wince/waveform.h"
#include "platform/wince/waveform_test_backend.h"
#include "tests/platform/numbered_wave_client.h"
#include "tests/platform/waveform_log.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

namespace {

constexpr DWORD FunctionCallback = CALLBACK_FUNCTION | WAVE_ALLOWSYNC;
// Handles start at this value so a test can tell whether a call wrote one: a refused open must
// write 0, while a null handle address leaves it untouched.
constexpr HWAVE Sentinel = 0xDEADBEEF;

class Waveform : public testing::Test {
protected:
    void SetUp() override
    {
        // With one device of each kind, device id 1 is already out of range, as the "device 1 of
        // 1" case relies on.
        UseTestWaveBackend(true);
        SetTestWaveDeviceCount(1, 1);
    }
    void TearDown() override
    {
        // This runs before the backend is switched off, so a test that stops at a failed ASSERT
        // with a device still open is reported here.
        EXPECT_EQ(TestWaveOpenDeviceCount(), 0u) << "a test left a device open";
        UseTestWaveBackend(false);
    }

    HWAVEOUT OpenOut()
    {
        HWAVEOUT out = Sentinel;
        const WAVEFORMATEX format = Pcm(2, 8000, 16);
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a void function; after a
        // failure the test goes on with the handle the open left.
        EXPECT_EQ(
            ResultName(waveOutOpen(&out, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(), FunctionCallback)),
            "MMSYSERR_NOERROR");
        return out;
    }

    HWAVEIN OpenIn()
    {
        HWAVEIN in = Sentinel;
        const WAVEFORMATEX format = Pcm(2, 8000, 16);
        EXPECT_EQ(
            ResultName(waveInOpen(&in, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(), FunctionCallback)),
            "MMSYSERR_NOERROR");
        return in;
    }

    // Four 8-byte buffers, each filled with its own byte value.
    struct Buffers : TestBuffers<8, 4> {
        // Buffer i holds 0x10 + i in every byte, so played bytes name their buffer, and bytes a
        // recording does not reach keep that value.
        Buffers()
        {
            for (size_t i = 0; i < data.size(); ++i)
                data[i].fill(static_cast<char>(0x10 + i));
        }
    };

    // Shared by OpenOut and OpenIn; its address is the instance value, so it must outlive every
    // device the test opens.
    WaveLog log;
};

// ---- opening ----

struct OpenCase {
    const char* name;
    // True passes a null handle address, so the handle must keep its sentinel.
    bool nullHandle;
    bool nullFormat;
    WAVEFORMATEX format;
    UINT deviceId;
    DWORD flags;
    bool nullCallback;
    // The code name both waveOutOpen and waveInOpen must return.
    const char* result;
};

TEST_F(Waveform, OpenRefusesBadArgumentsAndLeavesNoHandle)
{
    WAVEFORMATEX adpcm = Pcm(2, 8000, 16);
    // A tag other than WAVE_FORMAT_PCM.
    adpcm.wFormatTag = 2;
    WAVEFORMATEX wrongBlock = Pcm(2, 8000, 16);
    // Pcm(2, 8000, 16) gives 2 * 16 / 8 = 4 bytes a frame, so 2 is inconsistent.
    wrongBlock.nBlockAlign = 2;
    WAVEFORMATEX wrongByteRate = Pcm(2, 8000, 16);
    // The consistent value is 8000 * 4 = 32000.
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
        {"three channels", false, false, Pcm(3, 8000, 16), WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"no channel", false, false, Pcm(0, 8000, 16), WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"12 bits", false, false, Pcm(2, 8000, 12), WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"rate below 100", false, false, Pcm(2, 99, 16), WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"block align", false, false, wrongBlock, WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"byte rate", false, false, wrongByteRate, WAVE_MAPPER, FunctionCallback, false, "WAVERR_BADFORMAT"},
        {"device 1 of 1", false, false, Pcm(2, 8000, 16), 1, FunctionCallback, false, "MMSYSERR_BADDEVICEID"},
        {"device -2", false, false, Pcm(2, 8000, 16), static_cast<UINT>(-2), FunctionCallback, false,
         "MMSYSERR_BADDEVICEID"},
    };
    // Each case is tried on output and input alike, with the same expected code.
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWAVEOUT out = Sentinel;
        HWAVEIN in = Sentinel;
        const WAVECALLBACK callback = c.nullCallback ? nullptr : &WaveLog::Receive;
        EXPECT_EQ(ResultName(waveOutOpen(c.nullHandle ? nullptr : &out, c.deviceId, c.nullFormat ? nullptr : &c.format,
                                         callback, log.Instance(), c.flags)),
                  c.result);
        EXPECT_EQ(ResultName(waveInOpen(c.nullHandle ? nullptr : &in, c.deviceId, c.nullFormat ? nullptr : &c.format,
                                        callback, log.Instance(), c.flags)),
                  c.result);
        // A refusal with a handle address writes 0 there; without one, the sentinel stays.
        EXPECT_EQ(out, c.nullHandle ? Sentinel : 0u);
        EXPECT_EQ(in, c.nullHandle ? Sentinel : 0u);
    }
    // No refused open may send an open notice.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Waveform, OpenTakesEveryDeviceIdTheDriverHas)
{
    // Three outputs and two inputs: output id 2 exists, input id 2 does not, input id 1 does.
    SetTestWaveDeviceCount(3, 2);
    const WAVEFORMATEX format = Pcm(1, 11025, 8);
    HWAVEOUT out = 0;
    // CALLBACK_NULL lets the callback be null, unlike the "function without address" case.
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
    // With no devices, even WAVE_MAPPER is refused, and with NODRIVER rather than BADDEVICEID.
    SetTestWaveDeviceCount(0, 0);
    const WAVEFORMATEX format = Pcm(2, 8000, 16);
    HWAVEOUT out = Sentinel;
    EXPECT_EQ(ResultName(waveOutOpen(&out, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(), FunctionCallback)),
              "MMSYSERR_NODRIVER");
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Waveform, OpenAndCloseNoticesComeFromTheDriverThreadDuringTheCall)
{
    const HWAVEOUT out = OpenOut();
    // The open notice is logged before waveOutOpen returns, on a thread other than the caller's.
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
    // Besides null, the sentinel and a closed handle, an open input handle passed to output calls
    // must be refused too.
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
    // No refused call may touch the header's flags.
    EXPECT_EQ(header.dwFlags, 0u);
    EXPECT_EQ(waveOutClose(openOut), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(openIn), MMSYSERR_NOERROR);
}

// ---- headers ----

TEST_F(Waveform, HeaderCallsCheckTheHeaderAndItsState)
{
    const HWAVEOUT out = OpenOut();
    char data[4] = {};
    // Fields after the data pointer and length start at zero.
    WAVEHDR header{data, sizeof data, 0, 0, 0, 0, nullptr, 0};
    WAVEHDR noData{nullptr, 4, 0, 0, 0, 0, nullptr, 0};
    EXPECT_EQ(ResultName(waveOutPrepareHeader(out, nullptr, sizeof(WAVEHDR))), "MMSYSERR_INVALPARAM");
    // A size one byte short of WAVEHDR is refused.
    EXPECT_EQ(ResultName(waveOutPrepareHeader(out, &header, sizeof(WAVEHDR) - 1)), "MMSYSERR_INVALPARAM");
    EXPECT_EQ(ResultName(waveOutPrepareHeader(out, &noData, sizeof(WAVEHDR))), "MMSYSERR_INVALPARAM");
    // A header must be prepared before it can be written.
    EXPECT_EQ(ResultName(waveOutWrite(out, &header, sizeof header)), "WAVERR_UNPREPARED");

    ASSERT_EQ(waveOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED);
    ASSERT_EQ(waveOutWrite(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    // While the header is queued, writing it again, unpreparing it or closing the device all
    // refuse with STILLPLAYING.
    EXPECT_EQ(ResultName(waveOutWrite(out, &header, sizeof header)), "WAVERR_STILLPLAYING");
    EXPECT_EQ(ResultName(waveOutUnprepareHeader(out, &header, sizeof header)), "WAVERR_STILLPLAYING");
    EXPECT_EQ(ResultName(waveOutClose(out)), "WAVERR_STILLPLAYING");
    EXPECT_EQ(TestWaveDevice(out)->Queued, 1u);

    // Plays the head buffer and returns it: INQUEUE goes and DONE comes, PREPARED stays.
    ASSERT_TRUE(CompleteTestWaveOut(out));
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    // Unpreparing clears PREPARED but leaves DONE.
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
        // Completions follow the write order, so completion i plays bytes 0x10 + i.
        ASSERT_TRUE(CompleteTestWaveOut(out, &played));
        EXPECT_EQ(played, std::vector<uint8_t>(8, static_cast<uint8_t>(0x10 + i)));
    }
    // Returns false once the queue is empty.
    EXPECT_FALSE(CompleteTestWaveOut(out));
    EXPECT_EQ(log.Headers(MM_WOM_DONE), buffers.Headers());
    // CompleteTestWaveOut runs the callback on its caller's thread.
    EXPECT_EQ(log.Entries().back().Thread, std::this_thread::get_id()) << "the test is the driver here";
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(Waveform, ABufferQueuedAgainFromItsCallbackKeepsItsTurn)
{
    // WaveLog::Receive then writes each returned header again from inside the callback.
    log.Requeue = true;
    const HWAVEOUT out = OpenOut();
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueOut(out, 3));
    // Seven completions over three buffers return 0, 1, 2, 0, 1, 2, 0, hence done[i] is headers[i
    // % 3], and the queue stays at three.
    for (int played = 0; played < 7; ++played)
        ASSERT_TRUE(CompleteTestWaveOut(out));
    EXPECT_EQ(TestWaveDevice(out)->Queued, 3u);
    const std::vector<WAVEHDR*> done = log.Headers(MM_WOM_DONE);
    ASSERT_EQ(done.size(), 7u);
    for (size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(done[i], &buffers.headers[i % 3]) << "message " << i;
    // Switched off first, or the reset's returns would be queued again and the close would meet
    // still-queued buffers.
    log.Requeue = false;
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(Waveform, ResetGivesEveryQueuedBufferBackBeforeItReturns)
{
    const HWAVEOUT out = OpenOut();
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueOut(out));
    // One buffer plays; the reset then returns the other three, so the log holds all four in write
    // order.
    ASSERT_TRUE(CompleteTestWaveOut(out));
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    EXPECT_EQ(TestWaveDevice(out)->Queued, 0u);
    EXPECT_EQ(log.Headers(MM_WOM_DONE), buffers.Headers());
    const auto entries = log.Entries();
    // The reset's returns come from the driver thread, not the caller's.
    EXPECT_NE(entries.back().Thread, std::this_thread::get_id());
    for (const WAVEHDR& header : buffers.headers)
        EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    // An empty reset succeeds and sends nothing, so the count stays at four.
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR) << "a reset with nothing queued";
    EXPECT_EQ(log.Headers(MM_WOM_DONE).size(), 4u);
    // Buffers written after a reset play again.
    ASSERT_EQ(waveOutWrite(out, &buffers.headers[2], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // A reset leaves headers prepared, so header 2 is written again without preparing.
    std::vector<uint8_t> played;
    ASSERT_TRUE(CompleteTestWaveOut(out, &played));
    EXPECT_EQ(played, std::vector<uint8_t>(8, 0x12));
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// ---- a device pulling on its own clock ----

// As SDL's disk driver pulls at 22,050 Hz: 256 frames at a time, while the
// client's buffers hold 10 ms (220 frames), three of them queued.
constexpr DWORD PullRate = 22050;
constexpr size_t FrameBytes = 4;
// 220 frames of 4 bytes, 880 bytes a buffer.
constexpr size_t BufferBytes = PullRate / 100 * FrameBytes;
// 1024 bytes a pull, more than one buffer and less than the 2640-byte set.
constexpr size_t PullBytes = 256 * FrameBytes;
constexpr size_t SetSize = 3;

class PullingDevice : public Waveform {
protected:
    HWAVEOUT OpenNumbered(NumberedWaveClient& client)
    {
        HWAVEOUT out = Sentinel;
        const WAVEFORMATEX format = Pcm(2, PullRate, 16);
        EXPECT_EQ(ResultName(waveOutOpen(&out, WAVE_MAPPER, &format, &NumberedWaveClient::Receive, client.Instance(),
                                         FunctionCallback)),
                  "MMSYSERR_NOERROR");
        return out;
    }

    // Pulls Bytes into Output; the whole set is queued again afterwards.
    void Pull(HWAVEOUT out, size_t bytes, std::vector<uint8_t>& output)
    {
        std::vector<uint8_t> pulled;
        ASSERT_TRUE(PullTestWaveOut(out, bytes, &pulled));
        output.insert(output.end(), pulled.begin(), pulled.end());
        // The client queues each returned buffer again from its callback, so after every pull the
        // full set is back in the queue.
        EXPECT_EQ(TestWaveDevice(out)->Queued, SetSize) << "after " << output.size() << " bytes";
    }

    void Close(HWAVEOUT out, NumberedWaveClient& client)
    {
        // Filling stops first so the reset's returns are not queued again; headers are unprepared
        // before the close.
        client.StopFilling();
        EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
        EXPECT_TRUE(client.UnprepareSet(out));
        EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    }
};

struct DeviceClockCase : NamedCase {
    double pace; // the device's clock against the system's
};

class DeviceClock : public PullingDevice, public testing::WithParamInterface<DeviceClockCase> {};

// Whether the device's clock runs ahead of the system's or behind it, each
// buffer goes back once the device has taken it, so the client queues it again
// in time and the device never gets silence.
TEST_P(DeviceClock, EveryBufferReachesTheDeviceBackToBack)
{
    NumberedWaveClient client(SetSize, BufferBytes, SHRT_MAX);
    const HWAVEOUT out = OpenNumbered(client);
    ASSERT_TRUE(client.QueueSet(out));
    // 256 frames at 22,050 Hz last about 11.61 ms; at pace 1.07 a pull comes every 10.85 ms, at
    // 0.93 every 12.48 ms.
    const std::chrono::duration<double> pullTime(static_cast<double>(PullBytes / FrameBytes) / PullRate /
                                                 GetParam().pace);
    std::vector<uint8_t> output;
    const auto start = std::chrono::steady_clock::now();
    for (int pull = 0; pull < 40; ++pull) {
        // Each wake time is measured from the start, so a late wake does not delay every later
        // pull.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::nanoseconds>(pullTime * pull));
        Pull(out, PullBytes, output);
    }
    // Forty pulls take 40960 bytes, about 46 buffers, which must come out in order with nothing
    // between them.
    EXPECT_EQ(NumberedOutputFault(AsSamples(output), client.SamplesPerBuffer(), SHRT_MAX), "");
    Close(out, client);
}

const DeviceClockCase kDeviceClocks[] = {{{"SevenPercentFast"}, 1.07}, {{"SevenPercentSlow"}, 0.93}};

INSTANTIATE_TEST_SUITE_P(Waveform, DeviceClock, testing::ValuesIn(kDeviceClocks), CaseName());

// A device may take more than the whole set at once: the buffers go back as
// it takes them, and the same pull goes on into them once queued again.
TEST_F(PullingDevice, APullLargerThanTheSetGoesOnIntoBuffersQueuedAgainDuringIt)
{
    NumberedWaveClient client(SetSize, BufferBytes, SHRT_MAX);
    const HWAVEOUT out = OpenNumbered(client);
    ASSERT_TRUE(client.QueueSet(out));
    std::vector<uint8_t> output;
    Pull(out, PullBytes, output);
    for (int pull = 0; pull < 3; ++pull)
        Pull(out, 3 * SetSize * BufferBytes + FrameBytes, output);
    EXPECT_EQ(NumberedOutputFault(AsSamples(output), client.SamplesPerBuffer(), SHRT_MAX), "");
    Close(out, client);
}

// The first pull may come while the opener is still queuing its set: what it
// takes goes back at the next pull, after the set, and in turn.
TEST_F(Waveform, NothingComesBackDuringTheFirstPull)
{
    const HWAVEOUT out = OpenOut();
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueOut(out, 1));
    std::vector<uint8_t> pulled;
    // 24 bytes: buffer 0's 8, then 16 of silence; buffer 0 is not returned during this pull.
    ASSERT_TRUE(PullTestWaveOut(out, 24, &pulled));
    std::vector<uint8_t> expected(24, 0);
    std::fill(expected.begin(), expected.begin() + 8, 0x10);
    EXPECT_EQ(pulled, expected) << "buffer 0, then silence";
    EXPECT_TRUE(log.Headers(MM_WOM_DONE).empty());
    ASSERT_EQ(waveOutPrepareHeader(out, &buffers.headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &buffers.headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // This pull returns buffer 0 first, then buffer 1, whose bytes it takes, so the log holds
    // headers 0 and 1 in order.
    ASSERT_TRUE(PullTestWaveOut(out, 8, &pulled));
    EXPECT_EQ(pulled, std::vector<uint8_t>(8, 0x11));
    EXPECT_EQ(log.Headers(MM_WOM_DONE), buffers.Headers(2));
    // Buffers go back on the thread that pulls, which here is the test.
    EXPECT_EQ(log.Entries().back().Thread, std::this_thread::get_id()) << "on the pulling thread";
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

struct SilenceCase : NamedCase {
    WORD bits;
    // 8-bit samples are unsigned, so their middle value is 0x80; 16-bit samples are signed, so it
    // is 0.
    uint8_t silence; // of unsigned 8-bit samples the middle, of signed 16-bit ones 0
};

class PulledSilence : public Waveform, public testing::WithParamInterface<SilenceCase> {};

// What a pull finds beyond the queue is heard: anything but silence clicks.
TEST_P(PulledSilence, FillsWhatTheQueueLacks)
{
    HWAVEOUT out = Sentinel;
    const WAVEFORMATEX format = Pcm(2, 8000, GetParam().bits);
    ASSERT_EQ(ResultName(waveOutOpen(&out, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(), FunctionCallback)),
              "MMSYSERR_NOERROR");
    std::vector<uint8_t> pulled;
    // A pull before anything is queued gets only silence.
    ASSERT_TRUE(PullTestWaveOut(out, 16, &pulled));
    EXPECT_EQ(pulled, std::vector<uint8_t>(16, GetParam().silence)) << "nothing queued yet";
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueOut(out, 1));
    ASSERT_TRUE(PullTestWaveOut(out, 24, &pulled));
    std::vector<uint8_t> expected(24, GetParam().silence);
    std::fill(expected.begin(), expected.begin() + 8, 0x10);
    EXPECT_EQ(pulled, expected) << "buffer 0, then silence";
    // Returns buffer 0, which the pull took without giving it back yet.
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(Waveform, PulledSilence,
                         testing::Values(SilenceCase{{"EightBit"}, 8, 0x80}, SilenceCase{{"SixteenBit"}, 16, 0}),
                         CaseName());

// ---- input ----

TEST_F(Waveform, InputBuffersFillOnlyWhileRecordingAndComeBackInOrder)
{
    const HWAVEIN in = OpenIn();
    Buffers buffers;
    // Three of the four buffers are queued; buffer 3 is left out.
    ASSERT_TRUE(buffers.QueueIn(in, 3));
    const char sound[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Nothing is recorded before waveInStart.
    EXPECT_FALSE(FillTestWaveIn(in, sound, 8)) << "not started";
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    EXPECT_TRUE(TestWaveDevice(in)->Started);
    ASSERT_TRUE(FillTestWaveIn(in, sound, sizeof sound));
    ASSERT_TRUE(FillTestWaveIn(in, sound + 6, 3));
    // After both fills, buffers 0 and 1 are back, in order.
    EXPECT_EQ(log.Headers(MM_WIM_DATA), buffers.Headers(2));
    // Buffer 0 takes the first 8 bytes, and buffer 1 the 3 bytes of the second fill.
    EXPECT_EQ(buffers.headers[0].dwBytesRecorded, 8u);
    EXPECT_EQ(std::memcmp(buffers.data[0].data(), sound, 8), 0);
    EXPECT_EQ(buffers.headers[1].dwBytesRecorded, 3u);
    EXPECT_EQ(std::memcmp(buffers.data[1].data(), sound + 6, 3), 0);
    // Byte 3 of buffer 1 keeps its constructor value 0x11.
    EXPECT_EQ(buffers.data[1][3], 0x11) << "bytes past the recording stay";
    EXPECT_EQ(buffers.headers[1].dwFlags, WHDR_PREPARED | WHDR_DONE);

    ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
    EXPECT_FALSE(FillTestWaveIn(in, sound, 8));
    // Stopping keeps buffer 2 queued; the reset then returns it with zero bytes recorded.
    EXPECT_EQ(TestWaveDevice(in)->Queued, 1u) << "stop keeps empty buffers queued";
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(log.Headers(MM_WIM_DATA).back(), &buffers.headers[2]);
    EXPECT_EQ(buffers.headers[2].dwBytesRecorded, 0u);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

} // namespace
