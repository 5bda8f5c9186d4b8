#pragma once

// From now on system call Number (SYS_...) fails with Error in this process
// and in the processes it starts, without being made; false when the kernel
// does not allow it. For a child that shows how a failure is met.
bool FailSystemCall(long number, int error);

// From now on the kernel kills this process (SIGSYS) as it is about to
// rename a file, or (HangAtRename) the process stops there for good, until
// it is killed; false when the kernel does not allow it. For a child that
// ends, or hangs, with a file written and not yet in its place.
bool KillAtRename();
bool HangAtRename();
