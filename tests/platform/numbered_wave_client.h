#pragma once
#include "platform/wince/waveform.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A client that keeps a set of output buffers queued as the engine does: each
// buffer given back is filled afresh and queued again from the callback, until
// Last buffers have been filled. Every 16-bit sample of the n-th buffer filled
// holds n (the set queued first holds 1, 2, ...), so the device's output shows
// which buffers played, in what order, and any silence between them.
// Numbers fit 16 bits: at most 32,767 buffers.
class NumberedWaveClient {
public:
    NumberedWaveClient(size_t count, size_t bytes, int16_t last)
        : samples_(count, std::vector<int16_t>(bytes / sizeof(int16_t))), headers_(count), last_(last)
    {
        for (size_t i = 0; i < count; ++i) {
            headers_[i].lpData = reinterpret_cast<LPSTR>(samples_[i].data());
            headers_[i].dwBufferLength = static_cast<DWORD>(bytes);
        }
    }

    static void Receive(HWAVE device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        auto* client = reinterpret_cast<NumberedWaveClient*>(instance);
        auto* header = reinterpret_cast<WAVEHDR*>(param1);
        if (message == MM_WOM_DONE && client->filled_ < client->last_) {
            client->Fill(header);
            waveOutWrite(device, header, sizeof(WAVEHDR));
        }
    }

    DWORD_PTR Instance() { return reinterpret_cast<DWORD_PTR>(this); }

    // Fills, prepares and queues the set; false at the first call refused.
    bool QueueSet(HWAVEOUT device)
    {
        for (WAVEHDR& header : headers_) {
            Fill(&header);
            if (waveOutPrepareHeader(device, &header, sizeof header) != MMSYSERR_NOERROR ||
                waveOutWrite(device, &header, sizeof header) != MMSYSERR_NOERROR)
                return false;
        }
        return true;
    }

    bool UnprepareSet(HWAVEOUT device)
    {
        return std::all_of(headers_.begin(), headers_.end(), [&](WAVEHDR& header) {
            return waveOutUnprepareHeader(device, &header, sizeof header) == MMSYSERR_NOERROR;
        });
    }

    // Buffers given back from now on stay with the client.
    void StopFilling() { last_ = filled_.load(); }

    int16_t Filled() const { return filled_; }
    size_t SamplesPerBuffer() const { return samples_.front().size(); }

private:
    void Fill(WAVEHDR* header)
    {
        auto* samples = reinterpret_cast<int16_t*>(header->lpData);
        std::fill(samples, samples + SamplesPerBuffer(), ++filled_);
    }

    std::vector<std::vector<int16_t>> samples_;
    std::vector<WAVEHDR> headers_;
    std::atomic<int16_t> last_;
    std::atomic<int16_t> filled_{0};
};

// Where Samples, from its first sound on, stops being the client's buffers 1,
// 2, ... back to back (silence may follow the last buffer filled); "" when it
// never does.
inline std::string NumberedOutputFault(const std::vector<int16_t>& samples, size_t samplesPerBuffer, int16_t last)
{
    const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t sample) { return sample != 0; });
    const size_t start = static_cast<size_t>(first - samples.begin());
    for (size_t i = start; i < samples.size(); ++i) {
        const size_t buffer = (i - start) / samplesPerBuffer + 1;
        const int16_t wanted = buffer <= static_cast<size_t>(last) ? static_cast<int16_t>(buffer) : 0;
        if (samples[i] != wanted)
            return "sample " + std::to_string(i) + " holds " + std::to_string(samples[i]) + " where " +
                   (wanted == 0 ? "silence after buffer " + std::to_string(last) : "buffer " + std::to_string(buffer)) +
                   " was due";
    }
    return "";
}

// Bytes as the 16-bit samples they hold.
template <class Byte>
std::vector<int16_t> AsSamples(const std::vector<Byte>& bytes)
{
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}
