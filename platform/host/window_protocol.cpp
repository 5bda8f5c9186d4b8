/*
 * Encodes and decodes the window protocol's messages as little-endian 32-bit words followed by
 * UTF-16 code units stored low byte first, and finds or makes the folder and socket address
 * through which processes exchange them. A request's header holds magic, operation, window,
 * argument and the two text lengths, with AbsentText marking a text left out; a reply's header
 * holds magic, result, window and text length. The decoders tell an incomplete buffer (nothing,
 * error false) from one that can never become valid (error true), so a reader may call them again
 * each time more bytes arrive.
 */
#include "platform/host/window_protocol.h"

#include "platform/host/device_state.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Words at byte offsets 0 magic, 4 op, 8 window, 12 argument, 16 class length, 20 text length,
// which are the offsets the decoder reads.
constexpr size_t RequestHeaderSize = 6 * sizeof(uint32_t);
constexpr size_t ReplyHeaderSize = 4 * sizeof(uint32_t);

void PutWord(std::string& bytes, uint32_t value)
{
    // Low byte first: 0x01020304 is appended as bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

uint32_t GetWord(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // Starts at the highest byte so the shifts restore the order PutWord wrote; the caller must
    // have checked that four bytes exist at At.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

uint32_t LengthOf(const std::optional<std::u16string>& text)
{
    // An absent text is sent as the length AbsentText with no bytes, so an empty text (length 0)
    // stays distinct from none.
    return text ? static_cast<uint32_t>(text->size()) : AbsentText;
}

void PutText(std::string& bytes, const std::u16string& text)
{
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
}

// Reads 2 * Length bytes from At unchecked; each decoder compares the buffer with its declared
// total first.
std::u16string GetText(const std::string& bytes, size_t at, uint32_t length)
{
    std::u16string text;
    text.reserve(length);
    for (uint32_t i = 0; i < length; ++i, at += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
    return text;
}

bool ValidLength(uint32_t length)
{
    // Caps each text at WindowTextLimit code units, so a request never declares more than 24 + 2 *
    // 2048 bytes.
    return length == AbsentText || length <= WindowTextLimit;
}

size_t BytesOf(uint32_t length)
{
    return length == AbsentText ? 0 : size_t{length} * 2;
}

} // namespace

std::string EncodeWindowRequest(const WindowRequest& request)
{
    std::string bytes;
    PutWord(bytes, WindowProtocolMagic);
    PutWord(bytes, static_cast<uint32_t>(request.Op));
    PutWord(bytes, request.Window);
    PutWord(bytes, static_cast<uint32_t>(request.Argument));
    PutWord(bytes, LengthOf(request.ClassName));
    PutWord(bytes, LengthOf(request.Text));
    if (request.ClassName)
        PutText(bytes, *request.ClassName);
    if (request.Text)
        PutText(bytes, *request.Text);
    return bytes;
}

std::optional<WindowRequest> DecodeWindowRequest(const std::string& bytes, bool& error)
{
    error = false;
    if (bytes.size() < RequestHeaderSize)
        return std::nullopt;
    const uint32_t op = GetWord(bytes, 4);
    const uint32_t classLength = GetWord(bytes, 16);
    const uint32_t textLength = GetWord(bytes, 20);
    // Only Find (1) through GetText (6) count; a bad header is refused at once rather than after
    // waiting for more bytes.
    const bool known = op >= static_cast<uint32_t>(WindowOp::Find) && op <= static_cast<uint32_t>(WindowOp::GetText);
    if (GetWord(bytes, 0) != WindowProtocolMagic || !known || !ValidLength(classLength) || !ValidLength(textLength)) {
        error = true;
        return std::nullopt;
    }
    const size_t total = RequestHeaderSize + BytesOf(classLength) + BytesOf(textLength);
    // More bytes than the header declares can never become a valid request, while fewer may still
    // be completed.
    if (bytes.size() > total) {
        error = true;
        return std::nullopt;
    }
    if (bytes.size() < total)
        return std::nullopt;
    WindowRequest request;
    request.Op = static_cast<WindowOp>(op);
    request.Window = GetWord(bytes, 8);
    // The bits are taken as signed: 0xFFFFFFFF becomes -1.
    request.Argument = static_cast<int32_t>(GetWord(bytes, 12));
    size_t at = RequestHeaderSize;
    // The class name comes before the text, the order EncodeWindowRequest writes them.
    if (classLength != AbsentText) {
        request.ClassName = GetText(bytes, at, classLength);
        at += BytesOf(classLength);
    }
    if (textLength != AbsentText)
        request.Text = GetText(bytes, at, textLength);
    return request;
}

std::string EncodeWindowReply(const WindowReply& reply)
{
    std::string bytes;
    PutWord(bytes, WindowProtocolMagic);
    PutWord(bytes, static_cast<uint32_t>(reply.Result));
    PutWord(bytes, reply.Window);
    // A reply's text is never absent, so its length must stay within WindowTextLimit for the
    // decoder to accept it.
    PutWord(bytes, static_cast<uint32_t>(reply.Text.size()));
    PutText(bytes, reply.Text);
    return bytes;
}

std::optional<WindowReply> DecodeWindowReply(const std::string& bytes, bool& error)
{
    error = false;
    if (bytes.size() < ReplyHeaderSize)
        return std::nullopt;
    const uint32_t length = GetWord(bytes, 12);
    if (GetWord(bytes, 0) != WindowProtocolMagic || length > WindowTextLimit) {
        error = true;
        return std::nullopt;
    }
    const size_t total = ReplyHeaderSize + BytesOf(length);
    if (bytes.size() != total) {
        // A short buffer may still be completed, so error stays false; only an overlong one is an
        // error.
        error = bytes.size() > total;
        return std::nullopt;
    }
    WindowReply reply;
    reply.Result = static_cast<int32_t>(GetWord(bytes, 4));
    reply.Window = GetWord(bytes, 8);
    reply.Text = GetText(bytes, ReplyHeaderSize, length);
    return reply;
}

std::string WindowSocketFolder()
{
    const std::string device = DeviceDir();
    if (device.empty())
        return {};
    const std::string folder = device + "/windows";
    struct stat info {};
    // A link in the folder's place is removed so the folder made below is the user's own, not
    // wherever the link leads.
    if (lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        ReportDeviceLink(folder, "a folder of its own takes its place");
        unlink(folder.c_str());
    }
    // An existing folder makes mkdir fail with EEXIST and falls through to the checks; only a
    // missing parent leads to one more try, and only when DeviceFolderMadeAgain returns true.
    if (mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT && DeviceFolderMadeAgain())
        mkdir(folder.c_str(), 0700);
    // Only a real folder owned by the effective user is used; group or other permission bits are
    // narrowed to 0700, and a failed chmod gives no folder.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return {};
    if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

std::string WindowSocketPath(int pid)
{
    const std::string folder = WindowSocketFolder();
    return folder.empty() ? std::string() : folder + "/" + std::to_string(pid) + ".sock";
}

WindowSocketAddress::WindowSocketAddress(int pid) : WindowSocketAddress(WindowSocketFolder(), pid) {}

WindowSocketAddress::WindowSocketAddress(const std::string& folder, int pid)
{
    if (folder.empty())
        return;
    const std::string name = std::to_string(pid) + ".sock";
    path_ = folder + "/" + name;
    address_.sun_family = AF_UNIX;
    std::string reach = path_;
    // A path that fills sun_path leaves no room for its terminating NUL, so the socket is named
    // through /proc/self/fd of an O_PATH handle, which folder_ keeps open until the destructor.
    if (reach.size() >= sizeof address_.sun_path) {
        folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0)
            return;
        reach = "/proc/self/fd/" + std::to_string(folder_) + "/" + name;
    }
    // Copies the terminating NUL as well.
    std::memcpy(address_.sun_path, reach.c_str(), reach.size() + 1);
    valid_ = true;
}

WindowSocketAddress::~WindowSocketAddress()
{
    if (folder_ >= 0)
        close(folder_);
}
