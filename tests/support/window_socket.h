#pragma once
#include "platform/host/window_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

// A connection to process Pid's window socket; -1 when it cannot be made
// (without waiting, when Waiting is false and the process's queue is full).
inline int ConnectToWindowSocket(int pid, bool waiting = true)
{
    const WindowSocketAddress address(pid);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (waiting ? 0 : SOCK_NONBLOCK), 0);
    if (fd >= 0 && connect(fd, address.Address(), address.Length()) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the serving process has closed its side of the connection.
inline bool ClosedByServer(int fd)
{
    char byte = 0;
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}
