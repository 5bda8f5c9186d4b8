#include "platform/wince/waveform.h"
#include "platform/wince/waveform_test_backend.h"
#include "tests/platform/numbered_wave_client.h"
#include "tests/platform/waveform_log.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The real backend, on SDL's drivers that need no sound card: "dummy" plays
// and records silence in real time, "disk" writes output to and reads input
// from files.

namespace {

constexpr DWORD FunctionCallback = CALLBACK_FUNCTION | WAVE_ALLOWSYNC;
constexpr size_t BufferBytes = 320; // 80 frames of 16-bit stereo: 10 ms at 8,000 Hz

template <class Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

using Buffers = TestBuffers<BufferBytes, 3>;

class WaveformSdl : public testing::Test {
protected:
    void SetUp() override { previousDriver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : ""; }
    void TearDown() override { setenv("SDL_AUDIODRIVER", previousDriver.c_str(), 1); }

    void UseDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }

    // The disk driver, writing its output to a file of the test's folder.
    std::filesystem::path UseDiskOutput()
    {
        UseDriver("disk");
        const auto file = folder / "out.raw";
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        return file;
    }

    static std::vector<char> ReadAll(const std::filesystem::path& file)
    {
        std::ifstream stream(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

    // The default output at 8,000 Hz, 16-bit stereo, reporting to the log.
    MMRESULT OpenDefaultOut(HWAVEOUT& out)
    {
        const WAVEFORMATEX format = Pcm(2, 8000, 16);
        return waveOutOpen(&out, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(), FunctionCallback);
    }

    // The same on the dummy driver, whose buffers the log queues again as they come back.
    MMRESULT OpenRequeuingOutput(HWAVEOUT& out)
    {
        UseDriver("dummy");
        log.Requeue = true;
        return OpenDefaultOut(out);
    }

    TTempFolder temp;
    const std::filesystem::path& folder = temp.Path();
    std::string previousDriver;
    WaveLog log;
};

TEST_F(WaveformSdl, DefaultOutputPlaysQueuedBuffersAgainAndAgain)
{
    HWAVEOUT out = 0;
    if (const MMRESULT opened = OpenRequeuingOutput(out); opened != MMSYSERR_NOERROR)
        GTEST_SKIP() << "SDL's dummy driver did not open: " << ResultName(opened);
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueOut(out));
    ASSERT_TRUE(WaitFor([&] { return log.Headers(MM_WOM_DONE).size() >= 9; }));
    log.Requeue = false;
    EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    const std::vector<WAVEHDR*> done = log.Headers(MM_WOM_DONE);
    for (size_t i = 0; i < done.size(); ++i)
        EXPECT_EQ(done[i], &buffers.headers[i % 3]) << "message " << i;
    for (WAVEHDR& header : buffers.headers)
        EXPECT_EQ(waveOutUnprepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    const std::vector<UINT> messages = log.Messages();
    EXPECT_EQ(messages.front(), MM_WOM_OPEN);
    EXPECT_EQ(messages.back(), MM_WOM_CLOSE);
    for (const WaveLog::Entry& entry : log.Entries())
        EXPECT_NE(entry.Thread, std::this_thread::get_id());
}

TEST_F(WaveformSdl, ADeviceIdBeyondSdlsDevicesIsRefused)
{
    UseDriver("dummy");
    const WAVEFORMATEX format = Pcm(2, 8000, 16);
    HWAVEOUT out = 0xDEADBEEF;
    EXPECT_EQ(ResultName(waveOutOpen(&out, 4096, &format, nullptr, 0, CALLBACK_NULL)), "MMSYSERR_BADDEVICEID");
    EXPECT_EQ(out, 0u);
}

TEST_F(WaveformSdl, WithoutADriverTheOpenFails)
{
    UseDriver("no-such-driver");
    const WAVEFORMATEX format = Pcm(2, 8000, 16);
    HWAVEOUT out = 0xDEADBEEF;
    EXPECT_EQ(ResultName(waveOutOpen(&out, WAVE_MAPPER, &format, nullptr, 0, CALLBACK_NULL)), "MMSYSERR_NODRIVER");
    EXPECT_EQ(out, 0u);
    HWAVEIN in = 0xDEADBEEF;
    EXPECT_EQ(ResultName(waveInOpen(&in, WAVE_MAPPER, &format, nullptr, 0, CALLBACK_NULL)), "MMSYSERR_NODRIVER");
    EXPECT_EQ(in, 0u);
}

TEST_F(WaveformSdl, TheBytesQueuedReachTheDiskDriversFileInOrder)
{
    const auto file = UseDiskOutput();
    HWAVEOUT out = 0;
    const MMRESULT opened = OpenDefaultOut(out);
    if (opened != MMSYSERR_NOERROR)
        GTEST_SKIP() << "SDL's disk driver did not open: " << ResultName(opened);
    Buffers buffers;
    buffers.FillWithCount();
    ASSERT_TRUE(buffers.QueueOut(out));
    ASSERT_TRUE(WaitFor([&] { return log.Headers(MM_WOM_DONE).size() == 3; }));
    // Let SDL write the pull that held the last buffer before the device goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);

    const std::vector<char> written = ReadAll(file);
    const std::vector<char> queued = buffers.Joined();
    // Silence may come before the buffers (SDL runs before the first write) and after them.
    const auto first = std::find_if(written.begin(), written.end(), [](char byte) { return byte != 0; });
    ASSERT_GE(written.end() - first, static_cast<ptrdiff_t>(queued.size()));
    EXPECT_TRUE(std::equal(queued.begin(), queued.end(), first));
    EXPECT_TRUE(
        std::all_of(first + static_cast<ptrdiff_t>(queued.size()), written.end(), [](char byte) { return byte == 0; }));
}

class DiskDriverRate : public WaveformSdl, public testing::WithParamInterface<DWORD> {};

// The disk driver sleeps whole milliseconds between pulls, so at these rates
// it takes audio 5 to 7 % faster than the system clock runs; the client, which
// queues each buffer again as it comes back, still has every buffer it filled
// written out, in order, with no silence between them.
TEST_P(DiskDriverRate, TheFileHoldsEveryBufferFilledBackToBack)
{
    const auto file = UseDiskOutput();
    const DWORD rate = GetParam();
    constexpr int16_t Buffers = 50; // half a second
    NumberedWaveClient client(3, rate / 100 * 4, Buffers);
    const WAVEFORMATEX format = Pcm(2, rate, 16);
    HWAVEOUT out = 0;
    const MMRESULT opened =
        waveOutOpen(&out, WAVE_MAPPER, &format, &NumberedWaveClient::Receive, client.Instance(), FunctionCallback);
    if (opened != MMSYSERR_NOERROR)
        GTEST_SKIP() << "SDL's disk driver did not open: " << ResultName(opened);
    ASSERT_TRUE(client.QueueSet(out));
    ASSERT_TRUE(WaitFor([&] { return TestWaveDevice(out)->Queued == 0; }));
    EXPECT_EQ(client.Filled(), Buffers);
    EXPECT_TRUE(client.UnprepareSet(out));
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR); // SDL writes the last pull before it lets go

    const std::vector<int16_t> samples = AsSamples(ReadAll(file));
    EXPECT_EQ(NumberedOutputFault(samples, client.SamplesPerBuffer(), Buffers), "");
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(), [](int16_t sample) { return sample != 0; }),
              static_cast<ptrdiff_t>(Buffers * client.SamplesPerBuffer()))
        << "every buffer filled is in the file";
}

INSTANTIATE_TEST_SUITE_P(WaveformSdl, DiskDriverRate, testing::Values(22050u, 48000u),
                         [](const testing::TestParamInfo<DWORD>& info) {
                             return "At" + std::to_string(info.param) + "Hz";
                         });

TEST_F(WaveformSdl, RecordedBytesFromTheDiskDriversFileFillTheBuffersInOrder)
{
    UseDriver("disk");
    const auto file = folder / "in.raw";
    Buffers source;
    source.FillWithCount();
    const std::vector<char> sound = source.Joined();
    std::ofstream(file, std::ios::binary).write(sound.data(), static_cast<std::streamsize>(sound.size()));
    setenv("SDL_DISKAUDIOFILEIN", file.c_str(), 1);

    const WAVEFORMATEX format = Pcm(2, 8000, 16);
    HWAVEIN in = 0;
    const MMRESULT opened = waveInOpen(&in, WAVE_MAPPER, &format, &WaveLog::Receive, log.Instance(), FunctionCallback);
    if (opened != MMSYSERR_NOERROR)
        GTEST_SKIP() << "SDL's disk driver did not record: " << ResultName(opened);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    Buffers buffers;
    ASSERT_TRUE(buffers.QueueIn(in));
    ASSERT_TRUE(WaitFor([&] { return log.Headers(MM_WIM_DATA).size() == 3; }));
    EXPECT_EQ(waveInStop(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(log.Headers(MM_WIM_DATA), buffers.Headers());
    for (const WAVEHDR& header : buffers.headers)
        EXPECT_EQ(header.dwBytesRecorded, BufferBytes);
    EXPECT_EQ(buffers.Joined(), sound);
}

// The program catches the termination signals itself; SDL must not take
// them over (it would drop them while the program runs on).
TEST_F(WaveformSdl, AnOpenDeviceLeavesTheTerminationSignalsAlone)
{
    UseDriver("dummy");
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction before[3]{};
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], nullptr, &before[i]);
    HWAVEOUT out = 0;
    const MMRESULT opened = OpenDefaultOut(out);
    if (opened != MMSYSERR_NOERROR)
        GTEST_SKIP() << "SDL's dummy driver did not open: " << ResultName(opened);
    for (int i = 0; i < 3; ++i) {
        struct sigaction now {};
        sigaction(signals[i], nullptr, &now);
        EXPECT_EQ(now.sa_handler, before[i].sa_handler) << "signal " << signals[i];
    }
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

} // namespace
