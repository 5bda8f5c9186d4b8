/*
 * Checks the window protocol's encoders and decoders and the folder that holds the window sockets.
 * A sample request is encoded and decoded back field by field, then damaged four bytes at a time
 * to show that the decoder sets its error flag for bad content, while input that is cut short
 * yields nothing and no error. The folder test shows that asking for the folder again puts its
 * mode back to 0700 after it was widened.
 */
#include "platform/host/window_protocol.h"
#include "tests/support/device_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

WindowRequest SampleRequest()
{
    WindowRequest request;
    request.Op = WindowOp::SetText;
    request.Window = 7;
    request.Argument = -3;
    request.Text = u"zandrovel \u00e9";
    return request;
}

TEST(WindowProtocol, RequestsAndRepliesRoundTrip)
{
    bool error = true;
    // Error starts true, so the check below shows that a successful decode clears it.
    const auto decoded = DecodeWindowRequest(EncodeWindowRequest(SampleRequest()), error);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(error);
    EXPECT_EQ(decoded->Op, WindowOp::SetText);
    EXPECT_EQ(decoded->Window, 7u);
    EXPECT_EQ(decoded->Argument, -3);
    EXPECT_FALSE(decoded->ClassName) << "an absent class stays absent";
    EXPECT_EQ(decoded->Text, u"zandrovel \u00e9");

    WindowReply reply;
    reply.Result = 1;
    reply.Window = 9;
    reply.Text = u"text";
    const auto back = DecodeWindowReply(EncodeWindowReply(reply), error);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Window, 9u);
    EXPECT_EQ(back->Text, u"text");
}

struct BadBytes {
    const char* name;
    size_t offset; // where the damage goes
    uint32_t value;
};

TEST(WindowProtocol, DamagedRequestsAreRefusedBeforeTheyAreRead)
{
    const std::string good = EncodeWindowRequest(SampleRequest());
    const BadBytes cases[] = {
        {"wrong magic", 0, 0x12345678},    {"unknown operation", 4, 99},
        {"operation zero", 4, 0},          {"class too long", 16, WindowTextLimit + 1},
        {"text too long", 20, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        // Writes Value little-endian over the four bytes at Offset, so each case damages one field
        // of an otherwise good request.
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + i] = static_cast<char>((c.value >> (8 * i)) & 0xFF);
        bool error = false;
        EXPECT_FALSE(DecodeWindowRequest(bytes, error)) << c.name;
        EXPECT_TRUE(error) << c.name;
    }
    bool error = false;
    EXPECT_FALSE(DecodeWindowRequest(good + "x", error));
    EXPECT_TRUE(error) << "bytes beyond the request";
    // Error was left true by the trailing byte above, so these checks also show that an incomplete
    // prefix resets it to false.
    for (size_t length : {size_t{0}, size_t{10}, good.size() - 1}) {
        EXPECT_FALSE(DecodeWindowRequest(good.substr(0, length), error)) << length;
        EXPECT_FALSE(error) << "incomplete, not yet wrong: " << length;
    }
}

TEST(WindowProtocol, SocketFolderIsTheUsersOnly)
{
    TestDeviceFolder device;
    const std::string folder = WindowSocketFolder();
    ASSERT_EQ(folder, device.File("windows"));
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(WindowSocketFolder(), folder);
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(WindowSocketPath(42), folder + "/42.sock");
}

} // namespace
