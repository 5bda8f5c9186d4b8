#include "platform/wince/nled.h"

#include "platform/host/device_state.h"
#include "platform/wince/tick_count.h"

#include <sstream>
#include <string>

namespace {

constexpr UINT FreshLedCount = 2;

struct LedBank {
    UINT Count = FreshLedCount;
    std::vector<INT> States;
};

// A missing or unreadable file is a fresh device; the states always match the count.
LedBank LoadBank()
{
    LedBank bank;
    if (const auto text = ReadDeviceFile(DeviceFile("leds.txt"))) {
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            const auto equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            long value = 0;
            try {
                value = std::stol(line.substr(equals + 1));
            } catch (const std::exception&) {
                continue;
            }
            if (key == "Count" && value >= 0 && value <= static_cast<long>(EmulatedLedLimit))
                bank.Count = static_cast<UINT>(value);
            else if (key.rfind("Led", 0) == 0 && value >= 0 && value <= 2) {
                try {
                    const unsigned long led = std::stoul(key.substr(3));
                    if (led < EmulatedLedLimit) {
                        if (bank.States.size() <= led)
                            bank.States.resize(led + 1, 0);
                        bank.States[led] = static_cast<INT>(value);
                    }
                } catch (const std::exception&) {
                }
            }
        }
    }
    bank.States.resize(bank.Count, 0);
    return bank;
}

bool SaveBank(const LedBank& bank)
{
    std::string text = "Count=" + std::to_string(bank.Count) + "\n";
    for (UINT led = 0; led < bank.Count; ++led)
        text += "Led" + std::to_string(led) + "=" + std::to_string(bank.States[led]) + "\n";
    return WriteDeviceFile(DeviceFile("leds.txt"), text);
}

} // namespace

BOOL NLedGetDeviceInfo(UINT infoId, void* output)
{
    if (infoId != NLED_COUNT_INFO_ID || !output)
        return FALSE;
    static_cast<NLED_COUNT_INFO*>(output)->cLeds = EmulatedLedCount();
    return TRUE;
}

BOOL NLedSetDevice(UINT deviceId, void* input)
{
    if (deviceId != NLED_SETTINGS_INFO_ID || !input)
        return FALSE;
    const auto& settings = *static_cast<const NLED_SETTINGS_INFO*>(input);
    if (settings.OffOnBlink < 0 || settings.OffOnBlink > 2)
        return FALSE;
    {
        DeviceLock lock(true);
        LedBank bank = LoadBank();
        if (settings.LedNum >= bank.Count)
            return FALSE;
        bank.States[settings.LedNum] = settings.OffOnBlink;
        if (!SaveBank(bank))
            return FALSE;
    }
    AppendDeviceJournal(GetTickCount(), "led" + std::to_string(settings.LedNum), std::to_string(settings.OffOnBlink));
    return TRUE;
}

UINT EmulatedLedCount()
{
    DeviceLock lock(false);
    return LoadBank().Count;
}

void SetEmulatedLedCount(UINT count)
{
    LedBank bank;
    bank.Count = count > EmulatedLedLimit ? EmulatedLedLimit : count;
    bank.States.assign(bank.Count, 0);
    DeviceLock lock(true);
    SaveBank(bank);
}

INT EmulatedLedState(UINT led)
{
    DeviceLock lock(false);
    const LedBank bank = LoadBank();
    return led < bank.Count ? bank.States[led] : 0;
}

std::vector<LedChange> EmulatedLedChanges()
{
    std::vector<LedChange> changes;
    for (const auto& entry : ReadDeviceJournal()) {
        if (entry.Subject.rfind("led", 0) != 0)
            continue;
        try {
            changes.push_back({entry.Ticks, static_cast<UINT>(std::stoul(entry.Subject.substr(3))),
                               static_cast<INT>(std::stol(entry.Value))});
        } catch (const std::exception&) {
        }
    }
    return changes;
}
