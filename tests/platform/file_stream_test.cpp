#include "platform/lcl/file_stream.h"
#include "platform/wince/device_path.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

namespace {

void WriteHostFile(const std::string& hostPath, const std::string& bytes)
{
    std::ofstream(hostPath, std::ios::binary) << bytes;
}

std::string ReadHostFile(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileStreamTest : public testing::Test {
protected:
    TTempFolder folder;
    std::string device = DevicePathFromHost(folder.File("song.bin"));
};

TEST_F(FileStreamTest, WritesAndReadsBackThroughADevicePath)
{
    {
        TFileStream out(device, fmCreate);
        out.WriteBuffer("abcdef", 6);
        EXPECT_EQ(out.Position(), 6);
    }
    EXPECT_EQ(ReadHostFile(folder.File("song.bin")), "abcdef");

    TFileStream in(device, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(in.Size(), 6);
    std::array<char, 8> buffer{};
    EXPECT_EQ(in.Read(buffer.data(), 4), 4);
    EXPECT_EQ(std::string(buffer.data(), 4), "abcd");
    EXPECT_EQ(in.Read(buffer.data(), 8), 2) << "a read at the end gives what is left";
    EXPECT_EQ(in.Read(buffer.data(), 8), 0);
    EXPECT_EQ(in.Seek(1, soBeginning), 1);
    EXPECT_EQ(in.Seek(2, soCurrent), 3);
    EXPECT_EQ(in.Seek(-1, soEnd), 5);
}

TEST_F(FileStreamTest, ReadBufferThrowsWhenTheFileEndsFirst)
{
    WriteHostFile(folder.File("song.bin"), "xyz");
    TFileStream in(device, fmOpenRead);
    std::array<char, 4> buffer{};
    EXPECT_THROW(in.ReadBuffer(buffer.data(), 4), EReadError);
    EXPECT_EQ(in.Position(), 3);
    EXPECT_NO_THROW(in.ReadBuffer(buffer.data(), 0));
}

TEST_F(FileStreamTest, WriteBufferThrowsWhenNotAllBytesAreWritten)
{
    TFileStream full("\\dev\\full", fmOpenWrite | fmShareDenyNone);
    EXPECT_EQ(full.Write("ab", 2), 0);
    EXPECT_THROW(full.WriteBuffer("ab", 2), EWriteError);
}

TEST_F(FileStreamTest, OpenErrorsNameTheFileAndTheReason)
{
    try {
        TFileStream missing(device, fmOpenRead);
        FAIL() << "a missing file opened";
    } catch (const EFOpenError& error) {
        EXPECT_NE(std::string(error.what()).find(device), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos) << error.what();
    }
    EXPECT_THROW(TFileStream(DevicePathFromHost(folder.Path().string()), fmOpenRead), EFOpenError)
        << "a folder is no file";
    EXPECT_THROW(TFileStream(DevicePathFromHost(folder.File("no/such/folder")), fmCreate), EFCreateError);
}

TEST_F(FileStreamTest, DenyWriteKeepsWritersOutUntilClosed)
{
    WriteHostFile(folder.File("song.bin"), "keep");
    {
        TFileStream reader(device, fmOpenRead | fmShareDenyWrite);
        TFileStream secondReader(device, fmOpenRead | fmShareDenyWrite);
        EXPECT_THROW(TFileStream(device, fmOpenWrite), EFOpenError);
        EXPECT_THROW(TFileStream(device, fmOpenReadWrite | fmShareDenyWrite), EFOpenError);
        EXPECT_THROW(TFileStream(device, fmCreate), EFCreateError);
        EXPECT_EQ(ReadHostFile(folder.File("song.bin")), "keep") << "a refused create truncates nothing";
    }
    TFileStream writer(device, fmOpenWrite);
    writer.WriteBuffer("K", 1);
    EXPECT_THROW(TFileStream(device, fmOpenRead | fmShareDenyWrite), EFOpenError)
        << "a file being written cannot be opened denying writes";
}

} // namespace
