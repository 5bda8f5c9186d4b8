#pragma once
#include "platform/wince/waveform.h"

#include <array>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Result codes by name, so a failed check says which code came.
inline std::string ResultName(MMRESULT code)
{
    switch (code) {
    case MMSYSERR_NOERROR: return "MMSYSERR_NOERROR";
    case MMSYSERR_ERROR: return "MMSYSERR_ERROR";
    case MMSYSERR_BADDEVICEID: return "MMSYSERR_BADDEVICEID";
    case MMSYSERR_ALLOCATED: return "MMSYSERR_ALLOCATED";
    case MMSYSERR_INVALHANDLE: return "MMSYSERR_INVALHANDLE";
    case MMSYSERR_NODRIVER: return "MMSYSERR_NODRIVER";
    case MMSYSERR_NOMEM: return "MMSYSERR_NOMEM";
    case MMSYSERR_INVALFLAG: return "MMSYSERR_INVALFLAG";
    case MMSYSERR_INVALPARAM: return "MMSYSERR_INVALPARAM";
    case WAVERR_BADFORMAT: return "WAVERR_BADFORMAT";
    case WAVERR_STILLPLAYING: return "WAVERR_STILLPLAYING";
    case WAVERR_UNPREPARED: return "WAVERR_UNPREPARED";
    default: return "code " + std::to_string(code);
    }
}

// Every message a device sends, with the thread it came on. Given as the
// instance value of an open call together with WaveLog::Receive.
struct WaveLog {
    struct Entry {
        HWAVE Device;
        UINT Message;
        DWORD_PTR Param1;
        std::thread::id Thread;
    };

    // Queue each buffer given back again at once, as the engine does.
    bool Requeue = false;

    static void Receive(HWAVE device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        auto* log = reinterpret_cast<WaveLog*>(instance);
        {
            std::lock_guard lock(log->mutex);
            log->entries.push_back({device, message, param1, std::this_thread::get_id()});
        }
        auto* header = reinterpret_cast<WAVEHDR*>(param1);
        if (log->Requeue && message == MM_WOM_DONE)
            waveOutWrite(device, header, sizeof(WAVEHDR));
        if (log->Requeue && message == MM_WIM_DATA)
            waveInAddBuffer(device, header, sizeof(WAVEHDR));
    }

    DWORD_PTR Instance() { return reinterpret_cast<DWORD_PTR>(this); }

    std::vector<Entry> Entries()
    {
        std::lock_guard lock(mutex);
        return entries;
    }

    std::vector<UINT> Messages()
    {
        std::vector<UINT> messages;
        for (const Entry& entry : Entries())
            messages.push_back(entry.Message);
        return messages;
    }

    // The headers given back with Message, in their order.
    std::vector<WAVEHDR*> Headers(UINT message)
    {
        std::vector<WAVEHDR*> headers;
        for (const Entry& entry : Entries())
            if (entry.Message == message)
                headers.push_back(reinterpret_cast<WAVEHDR*>(entry.Param1));
        return headers;
    }

private:
    std::mutex mutex;
    std::vector<Entry> entries;
};

inline WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits)
{
    const WORD block = static_cast<WORD>(channels * bits / 8);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

// Count buffers of Size bytes with their headers, ready to prepare.
template <size_t Size, size_t Count>
struct TestBuffers {
    std::array<std::array<char, Size>, Count> data{};
    std::array<WAVEHDR, Count> headers{};

    TestBuffers()
    {
        for (size_t i = 0; i < Count; ++i) {
            headers[i].lpData = data[i].data();
            headers[i].dwBufferLength = Size;
        }
    }

    // Prepares and queues the first N buffers; false at the first call refused.
    bool QueueOut(HWAVEOUT device, size_t n = Count)
    {
        for (size_t i = 0; i < n; ++i)
            if (waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
                waveOutWrite(device, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
                return false;
        return true;
    }
    bool QueueIn(HWAVEIN device, size_t n = Count)
    {
        for (size_t i = 0; i < n; ++i)
            if (waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
                waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
                return false;
        return true;
    }

    // The addresses of the first N headers, in order.
    std::vector<WAVEHDR*> Headers(size_t n = Count)
    {
        std::vector<WAVEHDR*> addresses;
        for (size_t i = 0; i < n; ++i)
            addresses.push_back(&headers[i]);
        return addresses;
    }

    // Bytes no silence could give: 1, 2, ... 255, 1, ... across all buffers.
    void FillWithCount()
    {
        int value = 0;
        for (auto& buffer : data)
            for (char& byte : buffer)
                byte = static_cast<char>(value++ % 255 + 1);
    }

    std::vector<char> Joined() const
    {
        std::vector<char> all;
        for (const auto& buffer : data)
            all.insert(all.end(), buffer.begin(), buffer.end());
        return all;
    }
};
