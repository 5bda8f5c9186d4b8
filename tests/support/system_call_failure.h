#pragma once

// From now on system call Number (SYS_...) fails with Error in this process
// and in the processes it starts, without being made; false when the kernel
// does not allow it. For a child that shows how a failure is met.
bool FailSystemCall(long number, int error);
