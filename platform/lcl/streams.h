#pragma once
#include <cstdint>

// The class library's byte stream. Read and Write move up to Count bytes and
// return how many they moved; file and memory streams derive from it.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
};
