#pragma once
#include "music/section.h"

#include <cstdint>

// Section and chord events address a queue through their id, 256 ids a queue.
inline constexpr int32_t IdsPerQueue = 256;

// The low 16 bits of the id read as a signed number, minus 1, div 256
// (truncating toward zero), so ids 0..256 give queue 0 and 257 queue 1. Low
// bits that read as -1..-254 also give queue 0; from -255 down the index is
// negative and addresses no queue.
inline int32_t QueueIndexOfId(int32_t id)
{
    return (static_cast<int16_t>(id & 0xFFFF) - 1) / IdsPerQueue;
}

inline bool IsQueueIndex(int32_t index)
{
    return index >= 0 && index < QueueCount;
}
