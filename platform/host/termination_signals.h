#pragma once
#include <chrono>
#include <optional>

// A termination request of the session (SIGTERM, SIGINT or SIGHUP) ends the
// program through its normal end, whatever it is doing when the signal comes.
// The handler only notes the request and writes a byte to a pipe; the message
// loop, a modal one too, reads the pipe and calls the application's OnRequest.

// Catches the three signals from now on; the program calls it before anything
// else. Does nothing once it has run.
void CatchTerminationSignals();

// True once one of the signals has arrived.
bool TerminationRequested();

// Notes a request to end that is no signal: the main window closed, the
// display server gone. The waits of the end count from it as from a signal.
void NoteTerminationRequest();

// When the first request to end came, a signal or a noted one, so that the
// end's waits have one limit counted from it; a later request never moves
// it. Nothing before.
std::optional<std::chrono::steady_clock::time_point> TerminationRequestTime();

// Lets every message loop from now on act on a request (one that came before
// as well). Needs the Qt application; does nothing once it has run, or when
// the signals are not caught.
void ServeTerminationSignals(void (*onRequest)());
