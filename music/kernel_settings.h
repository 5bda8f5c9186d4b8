#pragma once
#include "music/synth.h"
#include "platform/lcl/critical_section.h"

#include <cstdint>
#include <string>

// The audio settings, read once at start and written back once at the end.
// The engine holds MaxBufferCount buffers of MaxFramesPerBuffer frames of
// 16-bit stereo, so a value read outside its valid range is refused and the
// built-in default used.
extern int32_t woDevice;
extern int32_t wiDevice;
extern uint8_t BitsPerSample;
extern uint8_t Channels;
extern uint16_t SampleRate;
extern int32_t BufferCount;

inline constexpr int32_t DefaultDevice = -1;
inline constexpr uint8_t DefaultBitsPerSample = 16;
inline constexpr uint8_t DefaultChannels = 2;
inline constexpr uint16_t DefaultSampleRate = 8000;
inline constexpr int32_t DefaultBufferCount = 6;
inline constexpr int32_t MaxBufferCount = 24;
// The only format the settings allow is the frame the buffers hold.
static_assert(DefaultBitsPerSample * DefaultChannels == 8 * sizeof(TStereoFrame));

// Every buffer plays 10 ms: it holds SampleRate div BuffersPerSecond frames.
inline constexpr int32_t BuffersPerSecond = 100;
inline constexpr int32_t MsPerBuffer = 1000 / BuffersPerSecond;
// The rates whose buffers hold at least one frame and at most
// MaxFramesPerBuffer; braces, so that a bound 16 bits cannot hold fails to build.
inline constexpr uint16_t MinSampleRate{BuffersPerSecond};
inline constexpr uint16_t MaxSampleRate{(MaxFramesPerBuffer + 1) * BuffersPerSecond - 1};

// SampleRate div BuffersPerSecond: the frames of one buffer.
extern int32_t FramesPerBuffer;

// The built-in sine wave: frame k is Round(Sin(k / 500) * 32767) on both sides.
inline constexpr int32_t DefaultWaveFrames = 15751;
extern TStereoFrame DefaultWave[DefaultWaveFrames];

// The one engine-wide lock. It lives as long as the process, so it outlives
// every engine object and any audio callback that may still take it.
extern TCriticalSection EngineLock;

inline constexpr char KernelSection[] = "Kernel";

// The program's name with its extension replaced by ".Ini", beside the program.
std::string KernelSettingsFileName();
// The engine's start routine: settings read and checked, FramesPerBuffer,
// the random generator seeded, DefaultWave filled.
void LoadKernelSettings();
// The engine's end routine: the six settings written back.
void SaveKernelSettings();
void FillDefaultWave();
