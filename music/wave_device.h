#pragma once
#include "platform/wince/waveform_types.h"

#include <cstdint>

// A method bound to its object: the code and the object, as a device keeps
// them. A zero record is "not assigned".
struct TWaveDeviceCallback {
    using Code = void (*)(void* object, uintptr_t tag, uint16_t message, uintptr_t param1, uintptr_t param2);
    Code Method = nullptr;
    void* Object = nullptr;

    explicit operator bool() const { return Method != nullptr; }

    template <auto Member, class T>
    static TWaveDeviceCallback Of(T* object)
    {
        return {[](void* self, uintptr_t tag, uint16_t message, uintptr_t param1, uintptr_t param2) {
                    (static_cast<T*>(self)->*Member)(tag, message, param1, param2);
                },
                object};
    }
};

// The engine's record over one open wave device. Every operation hands the
// interface's result back unchanged and checks nothing itself.
struct TWaveDevice {
    TWaveDeviceCallback Callback;
    uintptr_t Tag = 0;
    HWAVE Handle = 0;
    WAVEFORMATEX Format{};

    void Init(TWaveDeviceCallback callback, uintptr_t tag);

    MMRESULT OpenOut(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample, int32_t deviceId,
                     TWaveDeviceCallback callback, uintptr_t tag);
    MMRESULT PrepareOut(WAVEHDR* header, void* data, uint32_t length, uint32_t loops);
    MMRESULT UnprepareOut(WAVEHDR* header);
    MMRESULT WriteOut(WAVEHDR* header);
    MMRESULT ResetOut();
    MMRESULT CloseOut();

    MMRESULT OpenIn(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample, int32_t deviceId,
                    TWaveDeviceCallback callback, uintptr_t tag);
    MMRESULT PrepareIn(WAVEHDR* header, void* data, uint32_t length);
    MMRESULT UnprepareIn(WAVEHDR* header);
    MMRESULT AddIn(WAVEHDR* header);
    MMRESULT StartIn();
    MMRESULT StopIn();
    MMRESULT ResetIn();
    MMRESULT CloseIn();
};

// The one function given to every open call; the instance value is the record.
void WaveDeviceCallback(HWAVE device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
