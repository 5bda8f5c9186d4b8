#pragma once
#include "platform/lcl/streams.h"

#include <cstdint>
#include <vector>

// A stream over a block of memory that grows as it is written.
class TMemoryStream final : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // The position may go past the end; reading there gives nothing and
    // writing there fills the gap with zeros.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }

    // A new size keeps the bytes below it; new bytes are zero.
    void SetSize(int64_t size);
    void Clear();
    uint8_t* Memory() { return data_.data(); }
    const uint8_t* Memory() const { return data_.data(); }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};
