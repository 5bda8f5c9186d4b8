#pragma once
#include "tests/support/child_process.h"

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

// Another process that keeps one of the program's lock files, for tests of
// how long the program waits for it.
class TLockHolder {
public:
    enum class Kind {
        Exclusive,      // holds it until let go
        Shared,         // holds it shared until let go, as a reader does
        RepeatedReader, // shared for Hold, lets go for a moment, again and again until let go
    };

    static constexpr auto ReaderGap = std::chrono::milliseconds(2);
    // For a holder that is stopped or stuck.
    static constexpr std::chrono::milliseconds Never{-1};

    // Returns once the lock is held.
    TLockHolder(const std::string& path, Kind kind, std::chrono::milliseconds hold = {})
    {
        int ready[2] = {-1, -1};
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(control_, O_CLOEXEC) != 0)
            return;
        process_ = std::make_unique<TChildProcess>([&] {
            close(control_[1]);
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const int operation = kind == Kind::Exclusive ? LOCK_EX : LOCK_SH;
            if (fd < 0 || flock(fd, operation) != 0)
                return 1;
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                return 1;
            pollfd letGo{control_[0], POLLIN, 0};
            if (kind != Kind::RepeatedReader) {
                poll(&letGo, 1, -1);
                return 0;
            }
            while (poll(&letGo, 1, static_cast<int>(hold.count())) == 0) {
                flock(fd, LOCK_UN);
                poll(&letGo, 1, static_cast<int>(ReaderGap.count()));
                flock(fd, LOCK_SH);
            }
            return 0;
        });
        close(ready[1]);
        close(control_[0]);
        char byte = 0;
        held_ = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~TLockHolder() { LetGo(); }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

    bool Held() const { return held_; }

    // Lets go after Delay from now; never when Delay is Never.
    void LetGoAfter(std::chrono::milliseconds delay)
    {
        if (delay == Never)
            return;
        std::this_thread::sleep_for(delay);
        LetGo();
    }

    // The holder lets go for good and ends. Told by a byte, not by the pipe's
    // end: a child forked meanwhile keeps the pipe open.
    void LetGo()
    {
        if (control_[1] < 0)
            return;
        const char byte = 1;
        [[maybe_unused]] const ssize_t put = write(control_[1], &byte, 1);
        close(control_[1]);
        control_[1] = -1;
        if (process_)
            process_->Wait(10000);
    }

private:
    int control_[2] = {-1, -1};
    std::unique_ptr<TChildProcess> process_;
    bool held_ = false;
};
