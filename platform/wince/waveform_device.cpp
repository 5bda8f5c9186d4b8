/*
 * Serves one open waveform device from a singly linked queue of the client's WAVEHDRs, guarded by
 * mutex_: head_ is the oldest buffer not yet given back, tail_ the newest, and unpulled_ the first
 * output buffer with bytes not yet copied out. The client adds buffers with Queue; for output the
 * first Queue starts the stream, whose Play copies from unpulled_ onward and hands back buffers
 * already consumed, while for input Start lets Record fill head_ and hand it back once full.
 * PlayNext and RecordNext step the queue by hand. Buffers are always handed back with the mutex
 * released, so a callback may queue them again, and the open, close and reset notices go out on a
 * short-lived thread the caller joins.
 */
#include "platform/wince/waveform_device.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Messages reach the client off the caller's thread while the caller waits.
template <class Work>
void RunOnDriverThread(Work work)
{
    // Joining at once keeps the caller inside its call until the callback has returned, while the
    // callback itself runs on another thread.
    std::thread driver(std::move(work));
    driver.join();
}

bool ValidHeader(const WAVEHDR* header, UINT headerSize)
{
    // A buffer of length zero may have no data address; one with bytes must have one.
    return header != nullptr && headerSize >= sizeof(WAVEHDR) &&
           (header->lpData != nullptr || header->dwBufferLength == 0);
}

void CopyBytes(void* to, const void* from, size_t count)
{
    // memcpy with a null address is undefined even for zero bytes, and zero-length buffers may
    // have none.
    if (count > 0)
        std::memcpy(to, from, count);
}

} // namespace

// The three messages are chosen once from the direction, so the rest of the code needs no
// direction check for them; input's done message is MM_WIM_DATA.
WaveDevice::WaveDevice(WaveDirection direction, UINT deviceId, const WAVEFORMATEX& format, WAVECALLBACK callback,
                       DWORD_PTR instance)
    : direction_(direction),
      deviceId_(deviceId),
      format_(format),
      callback_(callback),
      instance_(instance),
      openMessage_(direction == WaveDirection::Out ? MM_WOM_OPEN : MM_WIM_OPEN),
      closeMessage_(direction == WaveDirection::Out ? MM_WOM_CLOSE : MM_WIM_CLOSE),
      doneMessage_(direction == WaveDirection::Out ? MM_WOM_DONE : MM_WIM_DATA)
{
}

WaveDevice::~WaveDevice()
{
    // The backend's thread may still be inside Play or Record until it is gone.
    stream_.reset();
}

// Must be called before Queue, Reset, Start, Stop or NotifyClose, all of which use stream_ without
// checking it.
void WaveDevice::Attach(HWAVE handle, std::unique_ptr<WaveStream> stream)
{
    handle_ = handle;
    stream_ = std::move(stream);
}

void WaveDevice::Notify(UINT message, DWORD_PTR param1)
{
    // Without a callback every message is dropped; the second parameter is always 0.
    if (callback_)
        callback_(handle_, message, instance_, param1, 0);
}

void WaveDevice::NotifyOpen()
{
    RunOnDriverThread([this] { Notify(openMessage_, 0); });
}

MMRESULT WaveDevice::Prepare(WAVEHDR* header, UINT headerSize)
{
    return MarkPrepared(header, headerSize, true);
}

MMRESULT WaveDevice::Unprepare(WAVEHDR* header, UINT headerSize)
{
    return MarkPrepared(header, headerSize, false);
}

MMRESULT WaveDevice::MarkPrepared(WAVEHDR* header, UINT headerSize, bool prepared)
{
    if (!ValidHeader(header, headerSize))
        return MMSYSERR_INVALPARAM;
    std::lock_guard lock(mutex_);
    // A queued buffer cannot be prepared or unprepared; any other flags are left as they are.
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags = prepared ? header->dwFlags | WHDR_PREPARED : header->dwFlags & ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::Queue(WAVEHDR* header, UINT headerSize)
{
    if (!ValidHeader(header, headerSize))
        return MMSYSERR_INVALPARAM;
    bool startPulling = false;
    {
        std::lock_guard lock(mutex_);
        if (closing_)
            return MMSYSERR_INVALHANDLE;
        if (!(header->dwFlags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        if (header->dwFlags & WHDR_INQUEUE)
            return WAVERR_STILLPLAYING;
        // WHDR_DONE is cleared so the client can wait on it again for this round.
        header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        header->lpNext = nullptr;
        // Resetting the count makes a buffer queued again play from its first byte.
        header->reserved = 0; // bytes pulled so far
        if (direction_ == WaveDirection::In)
            header->dwBytesRecorded = 0;
        if (tail_)
            tail_->lpNext = header;
        else
            head_ = header;
        tail_ = header;
        ++queued_;
        // Unpulled_ is null when every queued buffer was fully copied out, so the new buffer is
        // the next one to pull.
        if (!unpulled_)
            unpulled_ = header;
        startPulling = direction_ == WaveDirection::Out && !pulling_;
        // Pulling_ stays set until Reset, so only the first buffer after an open or reset starts
        // the stream.
        pulling_ = pulling_ || startPulling;
    }
    // The stream is started after the mutex is released, since Play takes the mutex.
    if (startPulling)
        stream_->Run(true);
    return MMSYSERR_NOERROR;
}

// Called with the mutex held.
WAVEHDR* WaveDevice::PopHead()
{
    // Requires a non-empty queue; callers check head_ first.
    WAVEHDR* header = head_;
    head_ = header->lpNext;
    if (!head_)
        tail_ = nullptr;
    // When the popped buffer was still being pulled, pulling carries on from the next one.
    if (unpulled_ == header)
        unpulled_ = head_;
    --queued_;
    header->lpNext = nullptr;
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    return header;
}

// Buffers already taken off the queue, in their order; the client may queue
// each again from its callback.
void WaveDevice::GiveBackAll(WAVEHDR* first)
{
    for (WAVEHDR* header = first; header;) {
        WAVEHDR* next;
        {
            std::lock_guard lock(mutex_);
            // The next buffer is read before GiveBack, because a client that queues this one again
            // from its callback resets its lpNext.
            next = header->lpNext;
            header->lpNext = nullptr;
            header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        }
        GiveBack(header);
        header = next;
    }
}

void WaveDevice::GiveBackFromDriver(WAVEHDR* first)
{
    if (first)
        RunOnDriverThread([this, first] { GiveBackAll(first); });
}

MMRESULT WaveDevice::Reset()
{
    // The stream is stopped before the queue is emptied, so no Play or Record works on buffers
    // being handed back.
    stream_->Run(false);
    WAVEHDR* taken;
    {
        std::lock_guard lock(mutex_);
        taken = head_;
        head_ = tail_ = unpulled_ = nullptr;
        // With the count at zero BeginClose can succeed straight after a reset.
        queued_ = 0;
        if (direction_ == WaveDirection::In)
            started_ = false;
        pulling_ = false; // output pulls again from the next buffer queued
        // The first pull after the next start holds back again, as after an open.
        pulledSinceStart_ = false;
    }
    GiveBackFromDriver(taken);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::Start()
{
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    stream_->Run(true);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::Stop()
{
    stream_->Run(false);
    WAVEHDR* partial = nullptr;
    {
        std::lock_guard lock(mutex_);
        started_ = false;
        // A buffer part filled goes back with what it holds; empty ones stay queued.
        if (head_ && head_->dwBytesRecorded > 0)
            partial = PopHead();
    }
    if (partial)
        RunOnDriverThread([this, partial] { GiveBack(partial); });
    return MMSYSERR_NOERROR;
}

MMRESULT WaveDevice::BeginClose()
{
    std::lock_guard lock(mutex_);
    // A close while any buffer is queued is refused; once closing_ is set, Queue refuses every
    // buffer.
    if (queued_ > 0)
        return WAVERR_STILLPLAYING;
    closing_ = true;
    return MMSYSERR_NOERROR;
}

void WaveDevice::NotifyClose()
{
    // The stream goes first, so its thread has left Play or Record before the close notice is
    // sent.
    stream_.reset();
    RunOnDriverThread([this] { Notify(closeMessage_, 0); });
}

// Example with 1000 bytes wanted and two queued 600-byte buffers A and B: A gives 600 and
// unpulled_ moves to B, B gives 400 and keeps 400 in reserved. On the next pull A, now behind
// unpulled_, is handed back first, then B carries on from byte 400.
void WaveDevice::Play(uint8_t* out, size_t bytes)
{
    size_t done = 0;
    {
        std::unique_lock lock(mutex_);
        // The first pull after a start may come while the opener is still
        // queuing its set; what it takes waits for the next pull.
        const bool giveBack = pulledSinceStart_;
        pulledSinceStart_ = true;
        for (;;) {
            // A buffer the device has taken goes back at once, so the client
            // can queue it again before it is missed, even within this pull.
            if (giveBack && head_ && head_ != unpulled_) {
                WAVEHDR* taken = PopHead();
                lock.unlock();
                GiveBack(taken);
                lock.lock();
                continue;
            }
            if (done == bytes || !unpulled_)
                break;
            WAVEHDR* header = unpulled_;
            const size_t offset = header->reserved;
            const size_t count = std::min<size_t>(header->dwBufferLength - offset, bytes - done);
            CopyBytes(out + done, header->lpData + offset, count);
            header->reserved += count;
            done += count;
            if (header->reserved >= header->dwBufferLength)
                unpulled_ = header->lpNext;
        }
    }
    // Eight-bit PCM is unsigned with its midpoint at 0x80, sixteen-bit is signed with silence at
    // 0.
    const int silence = format_.wBitsPerSample == 8 ? 0x80 : 0;
    // Fills what the queue could not supply, all of it when nothing is queued.
    std::memset(out + done, silence, bytes - done);
}

void WaveDevice::Record(const uint8_t* in, size_t bytes)
{
    size_t done = 0;
    // One pull may fill several buffers: 1000 bytes into 600-byte buffers fill and hand back the
    // first, then put 400 into the second, which stays queued.
    while (done < bytes) {
        WAVEHDR* filled = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!started_ || !head_)
                return; // nowhere to put it: the sound is lost, as on the device
            WAVEHDR* header = head_;
            // At most the space left in the head buffer is taken per pass.
            const size_t count = std::min<size_t>(header->dwBufferLength - header->dwBytesRecorded, bytes - done);
            CopyBytes(header->lpData + header->dwBytesRecorded, in + done, count);
            header->dwBytesRecorded += count;
            done += count;
            if (header->dwBytesRecorded >= header->dwBufferLength)
                filled = PopHead();
        }
        if (filled)
            GiveBack(filled);
    }
}

// Pops the head whether or not Play copied from it and hands back the whole buffer; false when
// nothing is queued.
bool WaveDevice::PlayNext(std::vector<uint8_t>* played)
{
    WAVEHDR* finished;
    {
        std::lock_guard lock(mutex_);
        if (!head_)
            return false;
        finished = PopHead();
        if (played) {
            const auto* data = reinterpret_cast<const uint8_t*>(finished->lpData);
            played->assign(data, data + finished->dwBufferLength);
        }
    }
    GiveBack(finished);
    return true;
}

bool WaveDevice::RecordNext(const void* data, size_t bytes)
{
    WAVEHDR* filled;
    {
        std::lock_guard lock(mutex_);
        if (!started_ || !head_)
            return false;
        filled = head_;
        // Bytes beyond the head's free space are dropped, and the buffer is handed back even when
        // not full.
        const size_t count = std::min<size_t>(filled->dwBufferLength - filled->dwBytesRecorded, bytes);
        CopyBytes(filled->lpData + filled->dwBytesRecorded, data, count);
        filled->dwBytesRecorded += count;
        filled = PopHead();
    }
    GiveBack(filled);
    return true;
}

// Counts buffers queued and not yet handed back, read under the mutex.
size_t WaveDevice::QueuedCount()
{
    std::lock_guard lock(mutex_);
    return queued_;
}

bool WaveDevice::Started()
{
    std::lock_guard lock(mutex_);
    return started_;
}
