/*
 * Starts a private Xvfb server for tests, learns its display number through -displayfd on a pipe,
 * and opens an xcb connection to it. display_ is set only when both steps work, and the window
 * methods return early without it. FindWindow scans the root's viewable children by WM_NAME.
 * CloseWindow sends WM_DELETE_WINDOW, and KillClientOf asks the server to drop the window's
 * client. Each of these requests is followed by Sync, so its effect has happened on return. End
 * disconnects, then terminates the server if it has not exited yet.
 */
#include "tests/support/x_server.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int StartTimeoutMs = 20000;

template <class Reply>
struct TFree {
    // xcb replies are allocated with malloc and must be released with free.
    void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using TReply = std::unique_ptr<Reply, TFree<Reply>>;

// What the server writes on Fd: its display number and a line end.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    // Reading stops at the line end, on a failed read, or when 20 seconds pass without a byte;
    // without a line end the result is empty.
    while (poll(&ready, 1, StartTimeoutMs) == 1 && read(fd, &byte, 1) == 1 && byte != '\n')
        number += byte;
    return byte == '\n' ? number : std::string();
}

} // namespace

TXServer::TXServer()
{
    int number[2] = {-1, -1};
    if (pipe2(number, O_CLOEXEC) != 0)
        return;
    server_ = std::make_unique<TChildProcess>([&] {
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Xvfb must inherit the write end across exec, so close-on-exec is cleared only here in
        // the child; Xvfb writes the display number to that descriptor.
        if (fcntl(number[1], F_SETFD, 0) != 0 || quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0 ||
            dup2(quiet, STDERR_FILENO) < 0)
            return 126;
        const std::string fd = std::to_string(number[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x900x24",
               static_cast<char*>(nullptr));
        return 127;
    });
    // Closing the parent's copy of the write end lets an Xvfb that dies give end of file at once
    // instead of the full timeout.
    close(number[1]);
    const std::string read = ReadDisplayNumber(number[0]);
    close(number[0]);
    if (read.empty())
        return;
    connection_ = xcb_connect((":" + read).c_str(), nullptr);
    if (xcb_connection_has_error(connection_) == 0)
        display_ = ":" + read;
}

TXServer::~TXServer()
{
    End();
}

uint32_t TXServer::Atom(const std::string& name) const
{
    const TReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    return atom ? atom->atom : uint32_t{XCB_ATOM_NONE};
}

uint32_t TXServer::FindWindow(const std::string& name) const
{
    if (display_.empty())
        return 0;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const TReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t* windows = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const TReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, windows[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const TReply<xcb_get_property_reply_t> title(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, windows[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
            nullptr));
        if (title && std::string(static_cast<const char*>(xcb_get_property_value(title.get())),
                                 xcb_get_property_value_length(title.get())) == name)
            return windows[i];
    }
    return 0;
}

void TXServer::Sync() const
{
    // A round trip: the reply to GetInputFocus comes only after the server has handled every
    // earlier request.
    const TReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void TXServer::KillClientOf(uint32_t window) const
{
    if (display_.empty())
        return;
    xcb_kill_client(connection_, window);
    Sync();
}

void TXServer::CloseWindow(uint32_t window) const
{
    if (display_.empty())
        return;
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = Atom("WM_PROTOCOLS");
    close.data.data32[0] = Atom("WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    Sync();
}

void TXServer::End()
{
    if (connection_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    // WaitUntil at the current time checks once without waiting; SIGTERM is sent only when the
    // server still runs.
    if (server_ && !server_->WaitUntil(TChildProcess::Clock::now())) {
        kill(server_->Pid(), SIGTERM);
        server_->Wait(StartTimeoutMs);
    }
    display_.clear();
}
