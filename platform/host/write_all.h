#pragma once
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

// Hands Bytes to Put (a write or send of the bytes at a pointer and count,
// giving the bytes taken or -1) until all are taken: a short write goes on
// with the rest, and a signal that interrupts it is not a failure. Gives how
// many bytes were taken; fewer than all only when Put failed (errno then
// says why) or took nothing.
template <typename Put>
size_t PutAll(std::string_view bytes, Put put)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t taken = put(bytes.data() + done, bytes.size() - done);
        if (taken < 0 && errno == EINTR)
            continue;
        if (taken <= 0)
            break;
        done += static_cast<size_t>(taken);
    }
    return done;
}

inline size_t WriteAll(int fd, std::string_view bytes)
{
    return PutAll(bytes, [fd](const char* data, size_t size) { return write(fd, data, size); });
}
