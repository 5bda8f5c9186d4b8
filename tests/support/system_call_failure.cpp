/*
 * Installs seccomp filters that make chosen system calls fail with an error, kill the process, or
 * trap into a handler that pauses forever. Seccomp filters are inherited by forked and executed
 * children, so the effect reaches the processes started afterwards.
 */
#include "tests/support/system_call_failure.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <span>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Answers each of Numbers with Action and lets every other call through.
bool Filter(std::span<const long> numbers, uint32_t action)
{
    // Loads the call number, then for each call a compare that falls through to return Action on a
    // match and skips it otherwise; two numbers give 1 + 4 + 1 = 6 instructions.
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (const long number : numbers) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // No-new-privs must be set first, or installing a filter needs CAP_SYS_ADMIN.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

constexpr long RenameCalls[] = {
#ifdef SYS_rename
    SYS_rename,
#endif
    SYS_renameat, SYS_renameat2};

} // namespace

bool FailSystemCall(long number, int error)
{
    const long calls[] = {number};
    return Filter(calls, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA));
}

bool KillAtRename()
{
    return Filter(RenameCalls, SECCOMP_RET_KILL_PROCESS);
}

bool HangAtRename()
{
    struct sigaction hang {};
    hang.sa_handler = [](int) {
        for (;;)
            pause();
    };
    return sigaction(SIGSYS, &hang, nullptr) == 0 && Filter(RenameCalls, SECCOMP_RET_TRAP);
}
