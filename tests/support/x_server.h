#pragma once
#include "tests/support/child_process.h"

#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;

// A virtual X server of the test's own on a display number that no other
// server uses, and what a user or a window manager does to a window
// through it. The server never outlives the test.
class TXServer {
public:
    TXServer();
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    // Empty when the server could not be started.
    const std::string& Display() const { return display_; }

    // The shown top-level window named Name, 0 when there is none.
    uint32_t FindWindow(const std::string& name) const;
    // Each of these returns once the server has done it.
    // Ends the connection of the window's program, as xkill does.
    void KillClientOf(uint32_t window) const;
    // Asks the window to close (WM_DELETE_WINDOW), as a window manager does
    // when the user closes it.
    void CloseWindow(uint32_t window) const;
    // The server ends, and with it every connection to it.
    void End();
    pid_t Pid() const { return server_ ? server_->Pid() : -1; }

private:
    uint32_t Atom(const std::string& name) const;
    // Returns once the server has carried out every request sent before.
    void Sync() const;

    std::unique_ptr<TChildProcess> server_;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
};
