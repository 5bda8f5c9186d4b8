#pragma once
#include "platform/host/window_protocol.h"
#include "platform/wince/windows_types.h"

#include <string>

// What a top-level window of this process offers the window functions. Its
// calls come on the user-interface thread, also for requests of other
// processes, which the message loop serves.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    virtual std::u16string ClassName() const = 0;
    virtual std::u16string WindowText() const = 0;
    virtual void SetWindowText(const std::u16string& text) = 0;
    virtual bool IsVisible() const = 0;
    // True while the window runs modally over the program's others; a
    // lookup finds it before them, as it stands in front of them.
    virtual bool IsActiveModal() const { return false; }
    virtual void ShowCommand(int command) = 0;
    virtual void BringToForeground() = 0;
};

// Gives the window its handle and makes it reachable from other processes
// (the first registration opens this process's socket).
HWND RegisterHostWindow(HostWindow* window);
void UnregisterHostWindow(HWND handle);

// Carries out a request on this process's windows.
WindowReply ExecuteWindowRequest(const WindowRequest& request);
