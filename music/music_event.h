#pragma once
#include "music/wave_data.h"

#include <cstddef>
#include <cstdint>

// Event kinds. Every other value does nothing when performed; -1 in a track's
// Current marks that no event is left.
inline constexpr int32_t ekNone = -1;
inline constexpr int32_t ekNoteOff = 1;
inline constexpr int32_t ekNoteOn = 2;
inline constexpr int32_t ekPedalUp = 11;
inline constexpr int32_t ekPedalDown = 12;
inline constexpr int32_t ekTranspose = 41;
inline constexpr int32_t ekVelocity = 53;
inline constexpr int32_t ekAudio = 101;
inline constexpr int32_t ekSection = 201;
inline constexpr int32_t ekChord = 202;

// Track kinds.
inline constexpr uint16_t tkSilent = 0;
inline constexpr uint16_t tkNotes = 1;
inline constexpr uint16_t tkAudio = 2;
inline constexpr uint16_t tkChord = 3;

// One event of a track; the six 32-bit fields are stored in this order.
// Pitch is the note, the transpose amount, the section id or the chord mask.
// An ekAudio event keeps its recorded audio in Wave instead (a host address
// does not fit in the Pitch word); the track that holds the event owns the
// wave and its frames. Copies, such as a track's Current, do not own it.
struct TMusicEvent {
    int32_t Kind = 0;
    int32_t Id = 0;
    int32_t Pitch = 0;
    int32_t Velocity = 0;
    int32_t Time = 0;
    int32_t Duration = 0; // -1: none
    TWaveData* Wave = nullptr;
};
// The six stored fields, Kind to Duration, lie as the music file holds them.
inline constexpr int64_t StoredEventSize = 24;
static_assert(offsetof(TMusicEvent, Id) == 4);
static_assert(offsetof(TMusicEvent, Duration) + sizeof(TMusicEvent::Duration) == StoredEventSize);
