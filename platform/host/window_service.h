#pragma once
#include "platform/host/window_protocol.h"

#include <chrono>
#include <functional>

// Carries out a request on this process's windows.
using WindowRequestHandler = WindowReply (*)(const WindowRequest& request);

// Opens this process's window socket in the device's windows folder and
// serves other processes' requests with Handler from the message loop; does
// nothing while it serves there, and opens it again where it is missing (the
// device folder changed, or the socket or the folder was removed), at this
// call and then often from the message loop. A socket that cannot be made is
// reported once.
void StartWindowService(WindowRequestHandler handler);

// This process has no window left: the socket is no longer looked after
// from the message loop, until StartWindowService is called again.
void PauseWindowService();

// How long a start waits for each of the window lookup's locks.
inline constexpr std::chrono::milliseconds WindowLookupLockLimit{15000};

// Takes the device's window lock, waiting for it, and holds it until this
// process has a window that other processes can reach and its message loop
// has turned once (or until the process ends, or it is released). A copy
// that looks for another copy's window under this lock and then publishes
// its own does both as one step: of many copies started together, exactly
// one finds none. After 15 s of waiting (a copy that never shows its window)
// it takes turns instead with the others that gave up, on a second lock;
// after 15 s more it goes on without one. It stops waiting at once once
// GiveUp says so (the program is being ended).
void LockWindowLookup(const std::function<bool()>& giveUp = {});

// Lets the next copy look at once: this one publishes no window.
void ReleaseWindowLookup();
