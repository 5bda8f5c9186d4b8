/*
 * Checks the optimised mix against plain loops written here. StraightforwardMix redoes a synth's
 * mix frame by frame with 64-bit sums. Random scenes of voices with odd loops, rates, gains and
 * empty waves are rendered two ways: by the real synth, and on a copy by a step alone followed by
 * the plain mix. Output, positions and gains must match bit for bit for every kernel. The two
 * later tests call each kernel's Store, Sum and Run directly on random data fenced by guard
 * values, and compare the results with simple reference loops.
 */
#include "music/mix_kernels.h"
#include "music/music_audio_sum_tracks.h"
#include "tests/music/synth_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Clamps a 64-bit result into int32; for example, 3,000,000,000 becomes 2,147,483,647.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The mix frame by frame, every test made for every frame, 64-bit sums and products.
void StraightforwardMix(TSynth& synth, int32_t frameCount)
{
    // Negative counts mix nothing, and larger ones are cut to the size of the stack buffers.
    frameCount = std::clamp(frameCount, 0, MaxFramesPerBuffer);
    int64_t left[MaxFramesPerBuffer] = {};
    int64_t right[MaxFramesPerBuffer] = {};
    // The last frame whose fixed-point position still fits in int32; longer waves are treated as
    // ending there.
    const int32_t lastFrame = std::numeric_limits<int32_t>::max() / UnityRate;
    for (int32_t i = 0; i < synth.VoiceCount; ++i) {
        TVoice& v = synth.Voices[i];
        for (int32_t f = 0; f < frameCount; ++f) {
            // A voice with no wave data adds nothing and keeps its position and gains.
            if (v.Wave == nullptr || v.Wave->Data == nullptr) {
                continue;
            }
            int32_t k = v.Position / UnityRate;
            const int32_t playable = std::min(v.Wave->Length, lastFrame);
            int32_t limit = playable;
            // Mode 2 always loops. Mode 1 loops only while the voice is held and not percussive.
            // Any other voice plays through to the end of its sample.
            if (v.LoopMode == 2 || (v.LoopMode == 1 && !v.Released && !v.Percussive)) {
                limit = std::min(v.LoopEnd, playable);
                // Reaching the loop end jumps back to LoopStart, saturating the position so that a
                // huge LoopStart cannot overflow.
                if (k >= limit) {
                    v.Position = Saturate(int64_t{v.LoopStart} * UnityRate);
                    k = v.LoopStart;
                }
            }
            // A negative position, a finished sample or a loop start outside the loop silences the
            // voice. Its gains are zeroed, and every later frame of the buffer is skipped too,
            // because the position no longer moves.
            if (k < 0 || k >= limit) {
                v.GainL = 0;
                v.GainR = 0;
                continue;
            }
            // Each sample is multiplied by the current gain and divided by UnityGain in 64 bits,
            // so gains up to the int32 top cannot overflow; the division truncates toward zero.
            left[f] += int64_t{v.Wave->Data[2 * k]} * v.CurrentGainL / UnityGain;
            right[f] += int64_t{v.Wave->Data[2 * k + 1]} * v.CurrentGainR / UnityGain;
            // The position moves after the read and saturates at the int32 ends, so a zero rate
            // stays put and a negative rate moves backwards.
            v.Position = Saturate(int64_t{v.Position} + v.CurrentRate);
        }
    }
    for (int32_t f = 0; f < frameCount; ++f) {
        // Only the finished sum is clamped to 16 bits, so opposite voices can cancel before
        // anything clips.
        synth.Output[f].Left = static_cast<int16_t>(std::clamp<int64_t>(left[f], -32768, 32767));
        synth.Output[f].Right = static_cast<int16_t>(std::clamp<int64_t>(right[f], -32768, 32767));
    }
}

struct TRandomScene {
    // unique_ptr keeps each wave at a fixed address while the vector grows and when the scene is
    // returned, since voices hold pointers to the waves.
    std::vector<std::unique_ptr<TTestWave>> Waves;
    std::unique_ptr<TSynth> Synth = MakeSynth();
};

int32_t Pick(std::mt19937& random, std::initializer_list<int32_t> values)
{
    // Picks uniformly from the list, so a value listed twice is twice as likely.
    return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random)];
}

int32_t Between(std::mt19937& random, int32_t lo, int32_t hi)
{
    return std::uniform_int_distribution<int32_t>(lo, hi)(random);
}

// Voices of every kind the mix meets: loops in and out of the sample, rates
// from a crawl to huge, gains narrow and wide, samples shorter than a buffer.
TRandomScene MakeScene(std::mt19937& random, int32_t voiceCount)
{
    TRandomScene scene;
    scene.Synth->Effects.Tremolo.Enabled = random() % 2 == 0;
    scene.Synth->Effects.Vibrato.Enabled = random() % 2 == 0;
    scene.Synth->Effects.Vibrato.Delay = 0;
    scene.Synth->Effects.Vibrato.Depth = 3000;
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t length = Pick(random, {1, 2, 7, 100, 441, 3000, 20000});
        // Six waves of one to 20,000 frames, built from two generators: one draws any 16-bit
        // value, the other only extremes and small values.
        scene.Waves.push_back(std::make_unique<TTestWave>(
            length, [&random](int32_t) { return static_cast<int16_t>(Between(random, -32768, 32767)); },
            [&random](int32_t) {
                return static_cast<int16_t>(Pick(random, {-32768, 32767, 0, -1, 1, 12345}));
            }));
    }
    // Wave 0 is emptied so that some voices meet a wave without data.
    TWaveData* noData = &scene.Waves[0]->Wave;
    *noData = TWaveData{};
    for (int32_t i = 0; i < voiceCount; ++i) {
        TWaveData* wave = &scene.Waves[Between(random, 0, 5)]->Wave;
        const int32_t length = wave->Length;
        const int32_t gain = Pick(random, {0, 1, 127, 768, 5000, 65535, 65536, 1000000, 2147483647});
        // Rates include zero and negative values, and loop bounds fall before the start, past the
        // end, empty or reversed, so every branch of the plain mix is reached.
        TVoiceSetup setup{
            .Id = Between(random, 0, 20),
            .Kind = Pick(random, {vkNote, vkNote, vkAudio}),
            .Rate =
                Pick(random, {1, 100, 2047, 2048, 2049, 3072, 4096, 7777, 20000, 1 << 20, 1 << 30, 2147483647, 0, -4}),
            .GainL = gain,
            .GainR = Pick(random, {gain, 768, 0, 70000}),
            .Decay = Pick(random, {1, 48, 2000}),
            .Percussive = random() % 4 == 0,
            .LoopMode = static_cast<uint8_t>(Pick(random, {0, 1, 2, 2})),
            .LoopStart = Pick(random, {0, 1, length / 2, length - 1, length, length + 3, -2}),
            .LoopEnd = Pick(random, {length, length / 2 + 1, length + 50, 1, 0, 2147483647}),
            .SustainMode = Pick(random, {-1, 0, 1}),
            .Pedal = Pick(random, {0, 1}),
            .Wave = wave,
            .UseEffects = random() % 2 == 0,
        };
        AddVoice(*scene.Synth, setup);
        TVoice& voice = scene.Synth->Voices[scene.Synth->VoiceCount - 1];
        voice.Released = random() % 3 == 0;
        // Positions cover the start, anywhere in the wave, and −5, just below zero.
        voice.Position = Pick(random, {0, 0, Between(random, 0, std::max(length, 1) * UnityRate), -5});
    }
    return scene;
}

void ExpectSameSynth(const TSynth& fast, const TSynth& plain, const std::string& where)
{
    ASSERT_EQ(fast.VoiceCount, plain.VoiceCount) << where;
    // The whole Output array is compared, including frames beyond this render's count.
    ASSERT_EQ(std::memcmp(fast.Output, plain.Output, sizeof fast.Output), 0) << where;
    for (int32_t i = 0; i < fast.VoiceCount; ++i) {
        const TVoice& a = fast.Voices[i];
        const TVoice& b = plain.Voices[i];
        ASSERT_EQ(a.Position, b.Position) << where << ", voice " << i;
        ASSERT_EQ(a.GainL, b.GainL) << where << ", voice " << i;
        ASSERT_EQ(a.GainR, b.GainR) << where << ", voice " << i;
    }
}

} // namespace

TEST(SynthMixReference, RenderMatchesTheStraightforwardLoopBitForBit)
{
    ForEachMixKernel([](const TMixKernel& kernel) {
        // The seed is set inside the lambda, so each kernel sees the same scenes and a failure can
        // be replayed.
        std::mt19937 random(20260);
        for (int32_t scene = 0; scene < 60; ++scene) {
            TRandomScene fast = MakeScene(random, Pick(random, {0, 1, 2, 16, 128}));
            // plain starts from a copy of the synth taken before any render.
            auto plain = std::make_unique<TSynth>(*fast.Synth);
            for (int32_t render = 0; render < 12; ++render) {
                const int32_t frameCount = Pick(random, {441, 480, 80, 1, 0, 7, 479, 600});
                // Rendering no frames runs the step alone, so both mixes start from the same voices.
                fast.Synth->Render(frameCount);
                plain->Render(0);
                StraightforwardMix(*plain, frameCount);
                ExpectSameSynth(*fast.Synth, *plain,
                                std::string(kernel.Name) + ": scene " + std::to_string(scene) + ", render " +
                                    std::to_string(render));
            }
        }
    });
}

TEST(SynthMixReference, EveryKernelStoresAndSumsLikeThePlainLoops)
{
    std::mt19937 random(1602);
    // Slots past count must come back untouched from Store and Sum.
    constexpr int32_t guard = 32;
    ForEachMixKernel([&random](const TMixKernel& kernel) {
        for (int32_t attempt = 0; attempt < 300; ++attempt) {
            // Every tail length and the limits of both widths.
            const int32_t count = attempt < 70 ? attempt : Between(random, 0, 2 * MaxFramesPerBuffer);
            std::vector<int32_t> sums(count + guard);
            for (int32_t& sum : sums)
                sum = Pick(random, {Between(random, -40000, 40000), INT32_MIN, INT32_MAX, 32767, 32768, -32768, -32769,
                                    Between(random, -2000000, 2000000)});
            std::vector<int16_t> stored(count + guard, 77);
            std::vector<int16_t> expectedStored(stored);
            for (int32_t i = 0; i < count; ++i)
                expectedStored[i] = static_cast<int16_t>(std::clamp(sums[i], -32768, 32767));
            kernel.Store(stored.data(), sums.data(), count);
            ASSERT_EQ(stored, expectedStored) << kernel.Name << ": store of " << count;

            // Every fiftieth attempt uses MixTableSize blocks; the rest use 0 to 17.
            const int32_t blockCount = attempt % 50 == 49 ? MixTableSize : Pick(random, {0, 1, 2, 3, 17});
            const int16_t loud = static_cast<int16_t>(Pick(random, {-32768, 32767}));
            std::vector<std::vector<int16_t>> blocks(blockCount, std::vector<int16_t>(count));
            std::vector<const int16_t*> pointers;
            for (auto& block : blocks) {
                for (int16_t& sample : block)
                    sample = random() % 4 != 0 ? loud : static_cast<int16_t>(Between(random, -32768, 32767));
                pointers.push_back(block.data());
            }
            std::vector<int32_t> summed(count + guard, 0x5EAD5EAD);
            std::vector<int32_t> expectedSums(summed);
            for (int32_t i = 0; i < count; ++i) {
                int64_t sum = 0;
                for (const auto& block : blocks)
                    sum += block[i];
                // Summed in 64 bits and narrowed, with no clamping.
                expectedSums[i] = static_cast<int32_t>(sum);
            }
            kernel.Sum(summed.data(), pointers.data(), blockCount, count);
            ASSERT_EQ(summed, expectedSums) << kernel.Name << ": sum of " << blockCount << " blocks of " << count;
        }
    });
}

TEST(SynthMixReference, EveryKernelMatchesTheStraightforwardLoop)
{
    // Guard sums after the run catch a kernel that writes past its frames;
    // data that ends right after the last frame read catches one that reads past it.
    constexpr int32_t guard = 64;
    constexpr int32_t sentinel = 0x5EAD5EAD;
    std::mt19937 random(4410);
    // 50,000 random stereo frames; the first frame holds the two 16-bit extremes.
    std::vector<int16_t> source(2 * 50000);
    for (int16_t& sample : source) {
        sample = static_cast<int16_t>(Between(random, -32768, 32767));
    }
    source[0] = -32768;
    source[1] = 32767;
    const int32_t sourceFrames = static_cast<int32_t>(source.size() / 2);
    for (const TMixKernel& kernel : MixKernels()) {
        if (!kernel.Supported()) {
            GTEST_LOG_(INFO) << "kernel " << kernel.Name << " skipped: this processor lacks it";
            continue;
        }
        for (int32_t attempt = 0; attempt < 4000; ++attempt) {
            TMixRun run{};
            // Counts 0 to 39 come first, then random counts up to a full buffer.
            run.Count = attempt < 40 ? attempt : Between(random, 0, MaxFramesPerBuffer);
            // clang-format off
            run.Rate = Pick(random, {1, 77, 240, 241, 480, 991, 992, 2048, 2049, 3000, 4096, 4232, 4233, 4388, 4389,
                                     9070, 9071, 21162, 21163, Between(random, 1, 2048), Between(random, 1, 40000)});
            // clang-format on
            const int64_t span = int64_t{std::max(run.Count - 1, 0)} * run.Rate;
            // span is the fixed-point distance from the first read to the last. room is the latest
            // start that keeps the last read inside the source, and a run that cannot fit is
            // skipped.
            const int64_t room = int64_t{sourceFrames} * UnityRate - 1 - span;
            if (room < 0) {
                continue;
            }
            run.Position = static_cast<int32_t>(std::uniform_int_distribution<int64_t>(0, room)(random));
            const int32_t lastRead = static_cast<int32_t>((run.Position + span) / UnityRate);
            // lastRead + 1 is listed twice, so two picks in three leave no frame after the last
            // one read.
            run.Frames = Pick(random, {lastRead + 1, lastRead + 1, Between(random, lastRead + 1, sourceFrames)});
            const std::vector<int16_t> data(source.begin(), source.begin() + 2 * run.Frames);
            run.Data = data.data();
            run.GainL = Pick(random, {0, 1, 768, 65535, Between(random, 0, 65535)});
            run.GainR = Pick(random, {0, 767, 65535, Between(random, 0, 65535)});
            // Replace zeroes each output pair before adding, as the reference loop below does.
            run.Replace = random() % 2 == 0;
            std::vector<int32_t> sums(2 * (run.Count + guard));
            for (int32_t& sum : sums) {
                sum = Between(random, -1000000, 1000000);
            }
            std::fill(sums.begin() + 2 * run.Count, sums.end(), sentinel);
            std::vector<int32_t> expected = sums;
            for (int32_t i = 0; i < run.Count; ++i) {
                const int32_t k = static_cast<int32_t>((int64_t{run.Position} + int64_t{i} * run.Rate) / UnityRate);
                if (run.Replace)
                    expected[2 * i] = expected[2 * i + 1] = 0;
                // The product fits in int32, since 32767 × 65535 = 2,147,385,345, and the division
                // truncates toward zero.
                expected[2 * i] += data[2 * k] * run.GainL / UnityGain;
                expected[2 * i + 1] += data[2 * k + 1] * run.GainR / UnityGain;
            }
            kernel.Run(sums.data(), run);
            ASSERT_EQ(sums, expected) << kernel.Name << ": count " << run.Count << ", rate " << run.Rate
                                      << ", position " << run.Position << ", frames " << run.Frames << ", gains "
                                      << run.GainL << " " << run.GainR << (run.Replace ? ", replacing" : "");
        }
    }
}
