/*
 * Keeps a stream's bytes in a growing vector, with one position that Read, Write and Seek move.
 * Seek may leave the position past the end, and Write then zero-fills up to it.
 */
#include "platform/lcl/memory_stream.h"

#include <algorithm>
#include <cstring>

int32_t TMemoryStream::Read(void* buffer, int32_t count)
{
    // This is negative when the position is past the end, so a read there gives 0.
    const int64_t available = Size() - position_;
    if (count <= 0 || available <= 0)
        return 0;
    const auto done = static_cast<int32_t>(std::min<int64_t>(count, available));
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(done));
    position_ += done;
    return done;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    const int64_t end = position_ + count;
    // resize zero-fills the gap. For example, at size 4, position 10 and count 2, the data grows
    // to 12 bytes with bytes 4 to 9 zero.
    if (end > Size())
        data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size();
    int64_t target = 0;
    // An overflowing sum or a target before the start gives -1 and leaves the position as it was.
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return -1;
    position_ = target;
    return position_;
}

void TMemoryStream::SetSize(int64_t size)
{
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    position_ = std::min(position_, Size());
}

void TMemoryStream::Clear()
{
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
}
