#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

// Requests between processes about their windows: a fixed header and the
// UTF-16 class and text, both checked before anything is done.

inline constexpr uint32_t WindowProtocolMagic = 0x5A565731; // "ZVW1"
inline constexpr uint32_t WindowTextLimit = 1024;
inline constexpr uint32_t AbsentText = 0xFFFFFFFF;

enum class WindowOp : uint32_t { Find = 1, IsVisible, SetForeground, Show, SetText, GetText };

struct WindowRequest {
    WindowOp Op = WindowOp::Find;
    uint32_t Window = 0; // the window's number in the serving process
    int32_t Argument = 0;
    std::optional<std::u16string> ClassName;
    std::optional<std::u16string> Text;
};

struct WindowReply {
    int32_t Result = 0;
    uint32_t Window = 0;
    std::u16string Text;
};

std::string EncodeWindowRequest(const WindowRequest& request);
// Nothing while the bytes are still incomplete; Error is set once they can
// never form a valid request.
std::optional<WindowRequest> DecodeWindowRequest(const std::string& bytes, bool& error);
std::string EncodeWindowReply(const WindowReply& reply);
std::optional<WindowReply> DecodeWindowReply(const std::string& bytes, bool& error);

// The folder of the windows' sockets, made the user's only; empty when it
// cannot be made so. The socket of process Pid is "<pid>.sock" in it.
std::string WindowSocketFolder();
std::string WindowSocketPath(int pid);

// The address of process Pid's window socket for bind and connect, whatever
// the length of the folder's path: a path too long for a socket address is
// reached through an open handle of the folder (/proc/self/fd/N/<pid>.sock),
// which the address holds while it lives.
class WindowSocketAddress {
public:
    explicit WindowSocketAddress(int pid);
    // In Folder, the windows' folder as WindowSocketFolder gives it.
    WindowSocketAddress(const std::string& folder, int pid);
    ~WindowSocketAddress();
    WindowSocketAddress(const WindowSocketAddress&) = delete;
    WindowSocketAddress& operator=(const WindowSocketAddress&) = delete;

    // False when there is no socket folder or it cannot be reached.
    bool Valid() const { return valid_; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t Length() const { return sizeof address_; }
    // The socket's own path, for removing it.
    const std::string& Path() const { return path_; }

private:
    sockaddr_un address_{};
    int folder_ = -1;
    std::string path_;
    bool valid_ = false;
};
