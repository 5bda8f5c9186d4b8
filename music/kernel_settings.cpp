#include "music/kernel_settings.h"

#include "app/path_helpers.h"
#include "app/random.h"
#include "platform/host/device_path.h"
#include "platform/host/temporary_files.h"
#include "platform/lcl/ini_file.h"

#include <cmath>

int32_t woDevice = DefaultDevice;
int32_t wiDevice = DefaultDevice;
uint8_t BitsPerSample = DefaultBitsPerSample;
uint8_t Channels = DefaultChannels;
uint16_t SampleRate = DefaultSampleRate;
int32_t BufferCount = DefaultBufferCount;
int32_t FramesPerBuffer = DefaultSampleRate / BuffersPerSecond;
TStereoFrame DefaultWave[DefaultWaveFrames];
TCriticalSection EngineLock;

namespace {

// A settings file that exists but could not be read at the start is never
// written: the user's values in it would be lost to the defaults.
bool settingsFileUnreadable = false;

// Refused values fall back to the built-in default, like a missing key.
void CheckRanges()
{
    if (BitsPerSample != DefaultBitsPerSample)
        BitsPerSample = DefaultBitsPerSample;
    if (Channels != DefaultChannels)
        Channels = DefaultChannels;
    if (SampleRate < MinSampleRate || SampleRate > MaxSampleRate)
        SampleRate = DefaultSampleRate;
    if (BufferCount < 1 || BufferCount > MaxBufferCount)
        BufferCount = DefaultBufferCount;
}

} // namespace

std::string KernelSettingsFileName()
{
    return ReplaceFileExt(ExeName, ".Ini", 0);
}

void LoadKernelSettings()
{
    // Left by a copy killed while it saved the settings.
    RemoveStaleTemporariesOf(HostPathFromDevice(KernelSettingsFileName()));
    {
        const TIniFile ini(KernelSettingsFileName());
        settingsFileUnreadable = !ini.Readable();
        woDevice = ini.ReadInteger(KernelSection, "woDevice", woDevice);
        wiDevice = ini.ReadInteger(KernelSection, "wiDevice", wiDevice);
        BitsPerSample = static_cast<uint8_t>(ini.ReadInteger(KernelSection, "BitsPerSample", BitsPerSample));
        Channels = static_cast<uint8_t>(ini.ReadInteger(KernelSection, "Channels", Channels));
        SampleRate = static_cast<uint16_t>(ini.ReadInteger(KernelSection, "SampleRate", SampleRate));
        BufferCount = ini.ReadInteger(KernelSection, "BufferCount", BufferCount);
        CheckRanges();
        FramesPerBuffer = SampleRate / BuffersPerSecond;
    }
    Randomize();
    FillDefaultWave();
}

void SaveKernelSettings()
{
    if (settingsFileUnreadable)
        return;
    // One locked read-modify-write, so copies that end together lose nothing.
    // A file that cannot be written keeps what it held: the program is ending.
    TIniFile ini(KernelSettingsFileName());
    ini.SetCacheUpdates(true);
    ini.WriteInteger(KernelSection, "woDevice", woDevice);
    ini.WriteInteger(KernelSection, "wiDevice", wiDevice);
    ini.WriteInteger(KernelSection, "BitsPerSample", BitsPerSample);
    ini.WriteInteger(KernelSection, "Channels", Channels);
    ini.WriteInteger(KernelSection, "SampleRate", SampleRate);
    ini.WriteInteger(KernelSection, "BufferCount", BufferCount);
    ini.UpdateFile();
}

void FillDefaultWave()
{
    for (int32_t k = 0; k < DefaultWaveFrames; ++k) {
        const auto sample = static_cast<int16_t>(std::nearbyint(std::sin(k / 500.0) * 32767.0));
        DefaultWave[k] = {sample, sample};
    }
}
