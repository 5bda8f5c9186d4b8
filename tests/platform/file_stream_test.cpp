/*
 * Tests the file stream on device paths made from host files in a temporary folder: reads, writes,
 * seeks, error types and share modes. Host files are written and read directly through the
 * standard streams, either to set up a test or to check what the stream did. Each test gets its
 * own folder and a device path for song.bin in it, which does not exist until a test creates it.
 * Several tests close a stream by ending its scope before reading the host file, so its bytes are
 * on disk.
 */
#include "platform/host/device_path.h"
#include "platform/lcl/file_stream.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteHostFile(const std::string& hostPath, const std::string& bytes)
{
    // The temporary ofstream is closed at the end of this statement, so the bytes are on disk when
    // the function returns.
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
    // Built from folder, which is declared first and so already exists when this initialiser runs.
    std::string device = DevicePathFromHost(folder.File("song.bin"));
};

TEST_F(FileStreamTest, WritesAndReadsBackThroughADevicePath)
{
    {
        // The stream closes when this scope ends, before the host file is read below.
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
    // Only two of the six bytes remain after the first four.
    EXPECT_EQ(in.Read(buffer.data(), 8), 2) << "a read at the end gives what is left";
    EXPECT_EQ(in.Read(buffer.data(), 8), 0);
    // Seek returns the new position: 1, then 1 + 2 = 3, then 6 - 1 = 5.
    EXPECT_EQ(in.Seek(1, soBeginning), 1);
    EXPECT_EQ(in.Seek(2, soCurrent), 3);
    EXPECT_EQ(in.Seek(-1, soEnd), 5);
}

TEST_F(FileStreamTest, ReadBufferThrowsWhenTheFileEndsFirst)
{
    WriteHostFile(folder.File("song.bin"), "xyz");
    TFileStream in(device, fmOpenRead);
    std::array<char, 4> buffer{};
    // Only three bytes exist. After the throw the position still stands past those three, and a
    // zero-byte read asks for nothing and does not throw.
    EXPECT_THROW(in.ReadBuffer(buffer.data(), 4), EReadError);
    EXPECT_EQ(in.Position(), 3);
    EXPECT_NO_THROW(in.ReadBuffer(buffer.data(), 0));
}

TEST_F(FileStreamTest, WriteBufferThrowsWhenNotAllBytesAreWritten)
{
    // The open on the device full path succeeds, but Write reports 0 bytes, and WriteBuffer turns
    // that shortfall into EWriteError.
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
        // The message must hold both the device path as given and the system's reason text.
        EXPECT_NE(std::string(error.what()).find(device), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos) << error.what();
    }
    EXPECT_THROW(TFileStream(DevicePathFromHost(folder.Path().string()), fmOpenRead), EFOpenError)
        << "a folder is no file";
    // Creating a file in a folder that does not exist fails as a create, with EFCreateError rather
    // than EFOpenError.
    EXPECT_THROW(TFileStream(DevicePathFromHost(folder.File("no/such/folder")), fmCreate), EFCreateError);
}

TEST_F(FileStreamTest, DenyWriteKeepsWritersOutUntilClosed)
{
    WriteHostFile(folder.File("song.bin"), "keep");
    {
        TFileStream reader(device, fmOpenRead | fmShareDenyWrite);
        // Two readers that both deny writing may share the file; only the writers below are
        // refused.
        TFileStream secondReader(device, fmOpenRead | fmShareDenyWrite);
        EXPECT_THROW(TFileStream(device, fmOpenWrite), EFOpenError);
        EXPECT_THROW(TFileStream(device, fmOpenReadWrite | fmShareDenyWrite), EFOpenError);
        EXPECT_THROW(TFileStream(device, fmCreate), EFCreateError);
        // The refused create must leave the content as it was, checked through the host.
        EXPECT_EQ(ReadHostFile(folder.File("song.bin")), "keep") << "a refused create truncates nothing";
    }
    // Once both readers have closed, a plain writer opens.
    TFileStream writer(device, fmOpenWrite);
    writer.WriteBuffer("K", 1);
    EXPECT_THROW(TFileStream(device, fmOpenRead | fmShareDenyWrite), EFOpenError)
        << "a file being written cannot be opened denying writes";
}

} // namespace

namespace {

TEST_F(FileStreamTest, ShareModesHoldBothWays)
{
    WriteHostFile(folder.File("song.bin"), "keep");
    const struct {
        const char* what;
        uint16_t held;
        uint16_t opened;
        bool refused;
    } cases[] = {
        {"deny-none writer while a reader denies writing", fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone,
         true},
        {"reader denying writing while a deny-none writer writes", fmOpenWrite | fmShareDenyNone,
         fmOpenRead | fmShareDenyWrite, true},
        {"deny-none read-write while a reader denies writing", fmOpenRead | fmShareDenyWrite,
         fmOpenReadWrite | fmShareDenyNone, true},
        {"any reader while one is exclusive", fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, true},
        {"exclusive while a deny-none reader reads", fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, true},
        {"deny-none reader beside a deny-write reader", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyNone,
         false},
        {"deny-none reader beside a deny-none writer", fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyNone,
         false},
        {"two deny-none writers", fmOpenWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // held lives for one pass of the loop, so each case starts with only its own stream open.
        TFileStream held(device, c.held);
        if (c.refused)
            EXPECT_THROW(TFileStream(device, c.opened), EFOpenError);
        else
            EXPECT_NO_THROW(TFileStream(device, c.opened));
    }
    // No case writes, so the content is unchanged whichever opens were refused.
    EXPECT_EQ(ReadHostFile(folder.File("song.bin")), "keep");
}

TEST_F(FileStreamTest, ANameThatIsNoRegularFileIsRefusedWithoutBlocking)
{
    const std::string fifo = folder.File("song.fifo");
    // Opening a FIFO for reading would wait for a writer, so the stream must refuse it without
    // waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // SIGALRM ends the process by default, so a hang fails the run after 20 seconds; alarm(0)
    // below cancels the alarm.
    alarm(20); // a blocking open would hang here for ever
    EXPECT_THROW(TFileStream(DevicePathFromHost(fifo), fmOpenRead | fmShareDenyWrite), EFNotAFileError);
    // A character device is refused the same way.
    EXPECT_THROW(TFileStream("\\dev\\zero", fmOpenRead), EFNotAFileError);
    alarm(0);
}

// Field-sized reads come from the buffer; seeks, large reads and writes in
// between still see the file's own bytes at the stream's position.
TEST_F(FileStreamTest, BufferedReadsFollowSeeksAndWrites)
{
    // Each byte is i * 131 % 251, so the value changes from one offset to the next and a read from
    // the wrong offset shows; for i = 3 it is 393 % 251 = 142.
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 % 251);
    WriteHostFile(folder.File("song.bin"), bytes);
    TFileStream stream(device, fmOpenReadWrite | fmShareExclusive);
    EXPECT_EQ(stream.Size(), 200000);
    std::string got(4, '\0');
    // Seeks to at, reads count bytes, checks that the position moved by count and returns whether
    // the bytes match the same range of the local copy.
    const auto readAt = [&](int64_t at, int32_t count) {
        got.assign(static_cast<size_t>(count), '\0');
        EXPECT_EQ(stream.Seek(at, soBeginning), at);
        EXPECT_EQ(stream.Read(got.data(), count), count);
        EXPECT_EQ(stream.Position(), at + count);
        return got == bytes.substr(static_cast<size_t>(at), static_cast<size_t>(count));
    };
    EXPECT_TRUE(readAt(0, 4));
    EXPECT_TRUE(readAt(70000, 10)) << "beyond the first buffer";
    EXPECT_TRUE(readAt(65530, 12)) << "across the end of a buffer";
    EXPECT_TRUE(readAt(3, 150000)) << "larger than the buffer";
    // After reading 150000 bytes from offset 3 the position is 150003, and 5 back is 149998.
    EXPECT_EQ(stream.Seek(-5, soCurrent), 149998);
    EXPECT_EQ(stream.Read(got.data(), 2), 2);
    EXPECT_EQ(got.substr(0, 2), bytes.substr(149998, 2));

    EXPECT_TRUE(readAt(10, 4));
    // The stream stands at 14 after reading 10 to 13, so the write covers 14 to 17, and the local
    // copy is changed to match.
    stream.WriteBuffer("WXYZ", 4);
    bytes.replace(14, 4, "WXYZ");
    EXPECT_TRUE(readAt(12, 8)) << "a write lands where the reads stood and is read back";
    EXPECT_EQ(stream.Seek(0, soEnd), 200000);
    stream.WriteBuffer("end", 3);
    // Writing at the end grows the file from 200000 to 200003 bytes.
    EXPECT_EQ(stream.Size(), 200003);
    std::string tail(8, '\0');
    EXPECT_EQ(stream.Seek(-5, soEnd), 199998);
    // From 199998 only two original bytes and the three appended ones remain.
    EXPECT_EQ(stream.Read(tail.data(), 8), 5) << "a read at the end gives what is left";
    EXPECT_EQ(tail.substr(0, 5), bytes.substr(199998, 2) + "end");
    // A target before the start gives -1, and the host check below shows the file holds just what
    // was written.
    EXPECT_EQ(stream.Seek(-1, soBeginning), -1);
    EXPECT_EQ(ReadHostFile(folder.File("song.bin")), bytes + "end");
}

// The refill leaves the handle at the end of what it read, not where the
// stream stands, so a write back at the refill's start must move the handle.
TEST_F(FileStreamTest, AWriteAfterARefillLandsAtTheStreamsPosition)
{
    const std::string bytes(100, 'a');
    WriteHostFile(folder.File("song.bin"), bytes);
    {
        TFileStream stream(device, fmOpenReadWrite | fmShareExclusive);
        std::array<char, 4> got{};
        EXPECT_EQ(stream.Read(got.data(), 4), 4);
        EXPECT_EQ(stream.Seek(0, soBeginning), 0);
        stream.WriteBuffer("WXYZ", 4);
        // Size stays 100, so the write replaced the first four bytes instead of landing past the
        // bytes the read took in.
        EXPECT_EQ(stream.Size(), 100);
    }
    // The host copy is read only after the stream closes at the end of the scope.
    EXPECT_EQ(ReadHostFile(folder.File("song.bin")), "WXYZ" + bytes.substr(4));
}

} // namespace
