#pragma once
#include "platform/wince/windows_types.h"

#include <optional>
#include <string>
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

// Carries out a request on this process's windows.
WindowReply ExecuteWindowRequest(const WindowRequest& request);

// The folder of the windows' sockets, made the user's only; empty when it
// cannot be made so. The socket of process Pid is "<pid>.sock" in it.
std::string WindowSocketFolder();
std::string WindowSocketPath(int pid);
