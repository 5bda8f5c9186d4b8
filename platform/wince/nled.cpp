#include "platform/wince/nled.h"

#include "platform/host/device_state.h"
#include "platform/host/device_values.h"
#include "platform/host/kept_device_file.h"
#include "platform/wince/tick_count.h"

#include <charconv>
#include <optional>
#include <string>

namespace {

constexpr UINT FreshLedCount = 2;

struct LedBank {
    UINT Count = FreshLedCount;
    std::vector<INT> States;
};

// The N of "LedN", or nothing.
std::optional<unsigned> LedNumberOf(const std::string& key)
{
    const std::string prefix = "Led";
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    unsigned led = 0;
    const auto [end, error] = std::from_chars(key.data() + prefix.size(), key.data() + key.size(), led);
    if (error != std::errc() || end != key.data() + key.size())
        return std::nullopt;
    return led;
}

// Kept open: a vibrator pulse in every game step switches an LED twice, and
// a change must cost the step nothing it can feel. Nothing needs the LEDs
// after a crash, as the record of a killed run switches its vibrator off, so
// no change is synced.
KeptDeviceFile& LedFile()
{
    static KeptDeviceFile file;
    return file;
}

std::string LedPath()
{
    return DeviceFile("leds.txt");
}

// A missing or unreadable file is a fresh device; the states always match the count.
LedBank BankOf(const std::optional<std::string>& text)
{
    LedBank bank;
    for (const auto& [key, value] : text ? DeviceValuesOf(*text) : DeviceValues{}) {
        if (key == "Count" && value >= 0 && value <= EmulatedLedLimit) {
            bank.Count = static_cast<UINT>(value);
            continue;
        }
        const auto led = LedNumberOf(key);
        if (led && *led < EmulatedLedLimit && value >= 0 && value <= 2) {
            if (bank.States.size() <= *led)
                bank.States.resize(*led + 1, 0);
            bank.States[*led] = static_cast<INT>(value);
        }
    }
    bank.States.resize(bank.Count, 0);
    return bank;
}

std::string TextOf(const LedBank& bank)
{
    DeviceValues values = {{"Count", bank.Count}};
    for (UINT led = 0; led < bank.Count; ++led)
        values.push_back({"Led" + std::to_string(led), bank.States[led]});
    return DeviceValuesText(values);
}

LedBank LoadBank()
{
    return BankOf(LedFile().Read(LedPath()));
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
    DeviceLock lock(true);
    if (!lock.Taken())
        return FALSE;
    bool changed = false;
    const bool set = LedFile().Update(LedPath(), [&](std::optional<std::string>& text) {
        LedBank bank = BankOf(text);
        if (settings.LedNum >= bank.Count)
            return false;
        changed = bank.States[settings.LedNum] != settings.OffOnBlink;
        bank.States[settings.LedNum] = settings.OffOnBlink;
        text = TextOf(bank);
        return true;
    });
    if (!set)
        return FALSE;
    // Under the same hold of the lock, which the journal then needs not take again.
    if (changed)
        AppendDeviceJournal(GetTickCount(), "led" + std::to_string(settings.LedNum),
                            std::to_string(settings.OffOnBlink));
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
    if (lock.Taken())
        LedFile().Update(LedPath(), [&](std::optional<std::string>& text) {
            text = TextOf(bank);
            return true;
        });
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
