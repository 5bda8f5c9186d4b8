#pragma once
#include "platform/lcl/streams.h"

#include <cstdint>
#include <memory>
#include <string>

// Open modes: one access mode combined with one share mode.
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

// A name that is there but is no regular file, opened to be read.
class EFNotAFileError : public EFOpenError {
public:
    using EFOpenError::EFOpenError;
};

// A stream over a file named by its device path. The share modes hold among
// file streams of every process, in both directions, through advisory locks:
// a file opened with fmShareDenyWrite cannot be opened for writing by another
// file stream until it is closed, nor opened denying writes while another
// stream writes it. Opening never blocks, and a stream that reads takes only
// regular files (EFNotAFileError). A failed open throws EFOpenError
// (EFCreateError for fmCreate) with the system's reason.
//
// Reads go through a buffer, so that records read field by field cost few
// system calls; a read as large as the buffer goes straight to its
// destination. Size is the size the file had when it was opened (or when a
// seek last went to its end), grown by this stream's own writes.
class TFileStream final : public TStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }

    const std::string& FileName() const { return fileName_; }

private:
    // Moves the handle to the stream's position; false when it cannot go there.
    bool PlaceHandle();
    // Reads into the buffer from the stream's position; false at the end.
    bool FillBuffer();

    std::string fileName_;
    int handle_ = -1;
    int64_t position_ = 0;
    int64_t handlePosition_ = 0;
    int64_t size_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
    int64_t bufferStart_ = 0; // the file offset of the buffer's first byte
    int64_t bufferLength_ = 0;
};
