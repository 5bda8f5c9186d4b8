#pragma once
#include "platform/wince/windows_types.h"

#include <cstdint>

// Records, flags, messages and result codes of the handheld's waveform-audio
// interface. Values that carry an address (instance values, message
// parameters, user data) are pointer-wide here, since this host's addresses do
// not fit in 32 bits.

using DWORD_PTR = uintptr_t;
using LPSTR = char*;
using MMRESULT = uint32_t;

// Device handles are 32-bit numbers that the layer looks up; 0 is never a device.
using HWAVEOUT = uint32_t;
using HWAVEIN = uint32_t;
using HWAVE = uint32_t;

inline constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);

inline constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

// dwFlags of a WAVEHDR.
inline constexpr DWORD WHDR_DONE = 0x01;
inline constexpr DWORD WHDR_PREPARED = 0x02;
inline constexpr DWORD WHDR_BEGINLOOP = 0x04;
inline constexpr DWORD WHDR_ENDLOOP = 0x08;
inline constexpr DWORD WHDR_INQUEUE = 0x10;

// Open flags: how messages reach the client, and whether a synchronous driver may be used.
inline constexpr DWORD CALLBACK_TYPEMASK = 0x70000;
inline constexpr DWORD CALLBACK_NULL = 0x00000;
inline constexpr DWORD CALLBACK_FUNCTION = 0x30000;
inline constexpr DWORD WAVE_ALLOWSYNC = 0x0002;

// Messages (Param1 of the done and data messages is the WAVEHDR given back).
inline constexpr UINT MM_WOM_OPEN = 0x3BB;
inline constexpr UINT MM_WOM_CLOSE = 0x3BC;
inline constexpr UINT MM_WOM_DONE = 0x3BD;
inline constexpr UINT MM_WIM_OPEN = 0x3BE;
inline constexpr UINT MM_WIM_CLOSE = 0x3BF;
inline constexpr UINT MM_WIM_DATA = 0x3C0;

// Result codes.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// The function that CALLBACK_FUNCTION names: the device, the message, the
// instance value given at opening and the message's two parameters.
using WAVECALLBACK = void (*)(HWAVE device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
