#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int32_t MaxSections = 1024;
// TTracks::SetSection adds a record only while fewer than this many are set.
inline constexpr int32_t MaxSetSections = MaxSections - 1;
inline constexpr int32_t QueueCount = 256;
inline constexpr int32_t MaxWaitingSections = 255;
inline constexpr int32_t SectionNameLength = 31;

// One section record, held byte for byte as the music file stores it.
struct TSection {
    int32_t Id;
    int32_t ParentId;                    // -1: none
    uint8_t Name[1 + SectionNameLength]; // a length byte, then the characters
    uint8_t Reserved;
    uint8_t Mode; // 0 song section; 1 queued, moves its queue on; other: queued, holds its queue
    uint8_t Loop;
    uint8_t FixedLength;
    int32_t RestartOffset;
    int32_t Length;
    int32_t NextId; // below 0: the queue's last looping section; 0: nothing; above 0: that section
    uint8_t Reserved2[16];
};
static_assert(sizeof(TSection) == 72);
static_assert(offsetof(TSection, Name) == 8);
static_assert(offsetof(TSection, Reserved) == 40);
static_assert(offsetof(TSection, Mode) == 41);
static_assert(offsetof(TSection, RestartOffset) == 44);
static_assert(offsetof(TSection, NextId) == 52);
static_assert(offsetof(TSection, Reserved2) == 56);

// One section queue; its entries refer to records of the section table.
struct TSectionQueue {
    int32_t Count;
    TSection* Waiting[MaxWaitingSections]; // oldest first
    TSection* CurrentSection;
    TSection* LastLooping;
    int32_t ChordMask; // 0: no chord
};
