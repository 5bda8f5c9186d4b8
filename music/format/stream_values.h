#pragma once
#include "platform/lcl/streams.h"

#include <bit>
#include <cstdint>
#include <type_traits>

// The music file is little-endian and so is every host we build for: values
// go to and from the stream as their own bytes.
static_assert(std::endian::native == std::endian::little);

// A stored record holds a count or a length that the song model cannot hold,
// or one that reaches beyond the end of the stream.
class EFormatError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

template <class T>
void WriteValue(TStream& stream, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    stream.WriteBuffer(&value, static_cast<int32_t>(sizeof(T)));
}

template <class T>
void ReadValueTo(TStream& stream, T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    stream.ReadBuffer(&value, static_cast<int32_t>(sizeof(T)));
}

template <class T>
T ReadValue(TStream& stream)
{
    T value{};
    ReadValueTo(stream, value);
    return value;
}

// Throws EFormatError unless Bytes is 0 or more and the stream still holds
// that many; checked before anything is allocated for them.
void CheckRemaining(TStream& stream, int64_t bytes);
// Throws EFormatError unless Low <= Value <= High.
void CheckRange(int64_t value, int64_t low, int64_t high);

// Blocks of any size, moved in as few calls as the stream's 32-bit counts allow.
void ReadBlock(TStream& stream, void* buffer, int64_t bytes);
void WriteBlock(TStream& stream, const void* buffer, int64_t bytes);
