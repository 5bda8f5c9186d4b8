#pragma once
#include "platform/lcl/streams.h"

#include <cstdint>
#include <string>

// Open modes: one access mode combined with one share mode.
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file named by its device path. The share modes hold among
// the program's own file streams, through advisory locks: a file opened with
// fmShareDenyWrite cannot be opened for writing by another file stream until
// it is closed. A failed open throws EFOpenError (EFCreateError for fmCreate)
// with the system's reason.
class TFileStream final : public TStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    int handle_ = -1;
};
