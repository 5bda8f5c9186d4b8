/*
 * Tests the engine's wave device handling on the test backend under a manual clock. Opening
 * prepares and queues BufferCount output and input buffers, and WaveCallback then drives
 * everything. Each played output buffer advances Clock by 10 and OutIndex, is rendered afresh and
 * is queued again. Each filled input buffer advances InIndex, is recorded onto armed audio tracks
 * while the state is tsRecording, and goes back to the device. Closing stops the song and hands
 * back every buffer without rendering it, and the devices can then be opened again.
 */
#include "music/music_event.h"
#include "tests/music/engine_audio_fixture.h"
#include "tests/platform/waveform_log.h"

#include <cstring>

namespace {

// True when every frame is zero on both channels. An empty vector also counts as silent.
bool Silent(const std::vector<TStereoFrame>& frames)
{
    for (const TStereoFrame& frame : frames)
        if (frame.Left != 0 || frame.Right != 0)
            return false;
    return true;
}

// ---- opening and closing ----

TEST_F(EngineAudio, DefaultSettingsQueueSixBuffersOf320BytesEachWay)
{
    const uint32_t before = GetTickCount();
    // The default settings are 8000 Hz, 16-bit stereo and six buffers each way.
    TMusic& engine = Open();
    EXPECT_TRUE(engine.DevicesOpen);
    EXPECT_EQ(GetTickCount() - before, 144u) << "72 ms after each direction";
    const auto out = TestWaveDevice(engine.WaveOut.Handle);
    const auto in = TestWaveDevice(engine.WaveIn.Handle);
    ASSERT_TRUE(out && in);
    EXPECT_EQ(out->Queued, 6u);
    EXPECT_EQ(in->Queued, 6u);
    EXPECT_TRUE(in->Started);
    EXPECT_EQ(out->DeviceId, WAVE_MAPPER);
    EXPECT_EQ(in->DeviceId, WAVE_MAPPER);
    for (const WAVEFORMATEX& format : {out->Format, in->Format}) {
        EXPECT_EQ(format.nChannels, 2);
        EXPECT_EQ(format.nSamplesPerSec, 8000u);
        EXPECT_EQ(format.wBitsPerSample, 16);
    }
    for (int32_t i = 0; i < 6; ++i) {
        // 320 bytes are 80 frames of 4 bytes, which is 10 ms at 8000 Hz. That matches the clock's
        // step of 10 per buffer.
        EXPECT_EQ(engine.OutHeaders[i].dwBufferLength, 320u);
        // Each header points at its own engine buffer, for output and input alike.
        EXPECT_EQ(engine.OutHeaders[i].lpData, reinterpret_cast<LPSTR>(engine.OutBuffers[i]));
        EXPECT_EQ(engine.InHeaders[i].dwBufferLength, 320u);
        EXPECT_EQ(engine.InHeaders[i].lpData, reinterpret_cast<LPSTR>(engine.InBuffers[i]));
    }
    EXPECT_EQ(engine.OutHeaders[6].dwFlags, 0u) << "buffers past BufferCount stay unused";
}

TEST_F(EngineAudio, ClockGrowsBy10ForEveryBufferPlayedAtAnyRate)
{
    const struct {
        uint16_t rate;
        int32_t buffers;
    } cases[] = {{8000, 6}, {22050, 6}, {44100, 3}, {48000, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        UseSettings(c.rate, c.buffers);
        TMusic& engine = Open();
        // Two full rounds and one more check that OutIndex wraps. With 3 buffers, for example, the
        // seventh leaves OutIndex at 1.
        for (int32_t played = 1; played <= 2 * c.buffers + 1; ++played) {
            const std::vector<TStereoFrame> frames = PlayOne();
            EXPECT_EQ(frames.size(), static_cast<size_t>(c.rate / 100));
            EXPECT_EQ(engine.Clock, 10 * played);
            EXPECT_EQ(engine.OutIndex, played % c.buffers);
            EXPECT_EQ(TestWaveDevice(engine.WaveOut.Handle)->Queued, static_cast<size_t>(c.buffers))
                << "each buffer goes out again at once";
        }
        // The engine is freed before the next case opens with new settings.
        music.reset();
    }
}

// A driver that pulls the first buffer as soon as it is queued must not hand
// it back before the others are queued: the queue stays whole.
TEST_F(EngineAudio, ADriverThatPullsAtOnceKeepsAllSixBuffersQueued)
{
    // Early pull is on only while opening, so after that buffers come back one per PlayOne.
    SetTestWaveEarlyPull(true);
    TMusic& engine = Open();
    SetTestWaveEarlyPull(false);
    EXPECT_EQ(engine.Clock, 0) << "no buffer came back while the set was queued";
    EXPECT_EQ(TestWaveDevice(engine.WaveOut.Handle)->Queued, 6u);
    for (int32_t played = 1; played <= 13; ++played) {
        PlayOne();
        EXPECT_EQ(engine.Clock, 10 * played);
        EXPECT_EQ(engine.OutIndex, played % 6);
        EXPECT_EQ(TestWaveDevice(engine.WaveOut.Handle)->Queued, 6u) << "after buffer " << played;
    }
}

TEST_F(EngineAudio, ASecondOpenAndACloseOfClosedDevicesDoNothing)
{
    TMusic& engine = Open();
    // The handles are kept to see that a second open leaves them unchanged.
    const HWAVE out = engine.WaveOut.Handle;
    const HWAVE in = engine.WaveIn.Handle;
    engine.OpenDevices();
    EXPECT_EQ(engine.WaveOut.Handle, out);
    EXPECT_EQ(engine.WaveIn.Handle, in);
    // One output device and one input device are open, not four.
    EXPECT_EQ(TestWaveOpenDeviceCount(), 2u);
    EXPECT_EQ(TestWaveDevice(out)->Queued, 6u);

    engine.CloseDevices();
    EXPECT_FALSE(engine.DevicesOpen);
    EXPECT_EQ(TestWaveOpenDeviceCount(), 0u);
    for (int32_t i = 0; i < 6; ++i) {
        // Closing unprepares every header and takes it out of the queue.
        EXPECT_EQ(engine.OutHeaders[i].dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), 0u) << i;
        EXPECT_EQ(engine.InHeaders[i].dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), 0u) << i;
    }
    // Play still changes the state while the devices are closed.
    engine.Play();
    engine.CloseDevices();
    EXPECT_EQ(engine.State, tsPlaying) << "closing closed devices does not stop the song";

    // Devices open again after a close, as loading a file does.
    engine.OpenDevices();
    EXPECT_TRUE(engine.DevicesOpen);
    EXPECT_EQ(TestWaveDevice(engine.WaveOut.Handle)->Queued, 6u);
    // Reopening starts output from buffer 0 again.
    EXPECT_EQ(engine.OutIndex, 0);
}

TEST_F(EngineAudio, AnEngineWithoutDevicesMakesNoDeviceCall)
{
    // An engine made with devices off replaces the fixture's engine.
    music = std::make_unique<TMusic>(nullptr, false);
    EXPECT_FALSE(music->DevicesOpen);
    EXPECT_EQ(TestWaveOpenDeviceCount(), 0u);
    const uint32_t before = GetTickCount();
    music.reset();
    EXPECT_EQ(GetTickCount(), before) << "no sleep, no close";
}

TEST_F(EngineAudio, MessagesWhileClosedChangeNothing)
{
    TMusic& engine = Open();
    engine.CloseDevices();
    // A value in buffer 0 shows whether anything rendered into it.
    engine.OutBuffers[0][0] = {1234, -1234};
    for (const UINT message : {MM_WOM_DONE, MM_WIM_DATA, MM_WOM_OPEN}) {
        // Each message passes header 0, but with the devices closed none of them is handled.
        engine.WaveCallback(0, static_cast<uint16_t>(message), reinterpret_cast<uintptr_t>(&engine.OutHeaders[0]), 0);
    }
    EXPECT_EQ(engine.Clock, 0);
    EXPECT_EQ(engine.OutIndex, 0);
    EXPECT_EQ(engine.InIndex, 0);
    EXPECT_EQ(engine.OutBuffers[0][0].Left, 1234) << "nothing rendered";
}

TEST_F(EngineAudio, OtherMessagesAreIgnoredWhileOpen)
{
    TMusic& engine = Open();
    // Open and close notices and an unknown message value pass no header, and none of them moves a
    // counter.
    for (const UINT message : {MM_WOM_OPEN, MM_WOM_CLOSE, MM_WIM_OPEN, MM_WIM_CLOSE, 0x3C1u})
        engine.WaveCallback(0, static_cast<uint16_t>(message), 0, 0);
    EXPECT_EQ(engine.Clock, 0);
    EXPECT_EQ(engine.OutIndex, 0);
    EXPECT_EQ(engine.InIndex, 0);
}

TEST_F(EngineAudio, WithoutDevicesTheEngineGoesOnSilently)
{
    // No output or input device is available.
    SetTestWaveDeviceCount(0, 0);
    TMusic& engine = Open();
    // DevicesOpen is set although no handle was obtained, so the engine carries on without sound.
    EXPECT_TRUE(engine.DevicesOpen);
    EXPECT_EQ(engine.WaveOut.Handle, 0u);
    EXPECT_EQ(engine.WaveIn.Handle, 0u);
    engine.Play();
    EXPECT_EQ(engine.State, tsPlaying) << "the game sees the song as playing";
    // With no device there is no callback, so the clock never moves.
    EXPECT_EQ(engine.Clock, 0);
    EXPECT_EQ(engine.InBuffers[0][0].Left, 0);
}

// ---- the two branches of the callback ----

TEST_F(EngineAudio, TheBuffersQueuedAtOpeningPlaySilenceBeforeTheFirstRendered)
{
    TMusic& engine = Open();
    // Set after opening, while buffer 0 is queued with what opening put in it.
    engine.OutBuffers[0][0] = {5, 5}; // rendered over at the first buffer that comes back
    const std::vector<TStereoFrame> first = PlayOne();
    EXPECT_EQ(first[0].Left, 5) << "buffers go out with what they hold";
    EXPECT_EQ(engine.OutBuffers[0][0].Left, 0) << "then they are rendered afresh";
    // Buffers 1 to 5 go out as they were queued at opening, which is silent.
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(Silent(PlayOne())) << i;
}

TEST_F(EngineAudio, EachFilledInputBufferIsQueuedAgainInTurn)
{
    TMusic& engine = Open();
    for (int32_t i = 0; i < 8; ++i) {
        const TStereoFrame sound[2] = {{static_cast<int16_t>(100 + i), static_cast<int16_t>(-100 - i)}, {7, 7}};
        // Each fill completes the buffer at InIndex with two frames.
        ASSERT_TRUE(FillTestWaveIn(engine.WaveIn.Handle, sound, sizeof sound));
        EXPECT_EQ(engine.InIndex, (i + 1) % 6);
        EXPECT_EQ(TestWaveDevice(engine.WaveIn.Handle)->Queued, 6u);
    }
    // Buffer 0 was filled first and seventh: the game reads the latest.
    EXPECT_EQ(engine.InBuffers[0][0].Left, 106);
    EXPECT_EQ(engine.InBuffers[0][0].Right, -106);
    // Buffer 1 was filled at i = 1 and again at i = 7.
    EXPECT_EQ(engine.InBuffers[1][0].Left, 107);
    // Buffer 2 was filled only once, at i = 2.
    EXPECT_EQ(engine.InBuffers[2][0].Left, 102);
    EXPECT_EQ(engine.Clock, 0) << "input does not move the clock";
}

TEST_F(EngineAudio, FilledInputGoesToRecordingOnlyWhileTheTransportRecords)
{
    TMusic& engine = Open();
    TTrack* track = engine.Tracks->Items(0);
    track->Kind = tkAudio;
    track->Armed = 1;
    // Only the first two frames are set, and the other 78 are zero.
    const TStereoFrame sound[80] = {{321, -321}, {5, 6}};
    ASSERT_TRUE(FillTestWaveIn(engine.WaveIn.Handle, sound, sizeof sound));
    EXPECT_EQ(track->EventCount(), 0) << "playing does not record";

    engine.State = tsRecording;
    ASSERT_TRUE(FillTestWaveIn(engine.WaveIn.Handle, sound, sizeof sound));
    ASSERT_EQ(track->EventCount(), 1);
    const TMusicEvent& event = *track->Events[0];
    EXPECT_EQ(event.Kind, ekAudio);
    // Recorded input carries velocity 128.
    EXPECT_EQ(event.Velocity, 128);
    ASSERT_NE(event.Wave, nullptr);
    EXPECT_EQ(event.Wave->Length, FramesPerBuffer);
    // The wave data is interleaved, left then right for each frame, so index 3 is frame 1's right
    // sample.
    EXPECT_EQ(event.Wave->Data[0], 321);
    EXPECT_EQ(event.Wave->Data[1], -321);
    EXPECT_EQ(event.Wave->Data[3], 6);
    EXPECT_EQ(TestWaveDevice(engine.WaveIn.Handle)->Queued, 6u) << "and the buffer goes back to the device";
    engine.State = tsStopped;
}

TEST_F(EngineAudio, CloseStopsTheSongAndGivesEveryBufferBack)
{
    TMusic& engine = Open();
    engine.Play();
    // One played buffer moves the clock to 10.
    PlayOne();
    std::vector<int32_t> states;
    engine.OnStateChange = [&](TMusicObject*, int32_t state) { states.push_back(state); };
    const uint32_t before = GetTickCount();
    engine.CloseDevices();
    // The manual clock measures 72 ms spent closing.
    EXPECT_EQ(GetTickCount() - before, 72u);
    EXPECT_EQ(engine.State, tsStopped);
    // The stop is reported once, with tsStopped.
    EXPECT_EQ(states, std::vector<int32_t>{tsStopped});
    EXPECT_EQ(engine.Clock, 10) << "buffers given back while closing are not rendered";
    // After closing, the device has no buffer left to complete.
    EXPECT_FALSE(CompleteTestWaveOut(engine.WaveOut.Handle));
}

} // namespace
