#pragma once

#include <chrono>
#include <csignal>

// The signals that end a process when nobody handles them: SIGHUP, SIGINT, SIGQUIT and SIGTERM.
// Their handlers only note that one came. Whoever is between two steps that must not be cut
// apart (an export between its temporary file and the rename) looks at the note, puts things
// back as they were, and then lets the signal end the process, exactly as it would have
// without a handler. Waiting for a descriptor happens in one place, with these signals let
// through only while waiting, so a signal that lands just before a wait is never lost.
//
// At a terminal SIGINT (Ctrl-C) ends nothing: once interruptCommandsOnSigint has been called,
// it only asks for the command in progress to be abandoned (interruptRequested), and the
// console takes the request when it next reads.

// Installs the handlers; calls that a signal interrupts fail with EINTR instead of going on.
void catchTerminationSignals();
// From now on SIGINT interrupts the command in progress instead of ending the process (`on`),
// or ends it again.
void interruptCommandsOnSigint(bool on);

// Whether a signal that ends the process has come and not yet been acted on.
bool terminationRequested();
// When one has come, ends the process by that signal (its default action: a core dump for
// SIGQUIT); otherwise returns at once. Before that, but for SIGQUIT, what the terminal holds
// unread is discarded (discardUnreadTerminalInput, platform/standard_descriptors.h).
void endIfTerminationRequested();

// A Ctrl-C not yet taken; set by the signal handler. Read through the two below, which are
// inline, as every line read asks.
extern volatile std::sig_atomic_t pendingInterrupt;

// Whether a Ctrl-C has asked for the command in progress to be abandoned.
inline bool interruptRequested() { return pendingInterrupt != 0; }
// The same, taking the request: true once for each Ctrl-C.
inline bool takeInterrupt() {
  if (pendingInterrupt == 0) return false;
  pendingInterrupt = 0;
  return true;
}

// Whether whatever is in progress is to stop and put things back: a signal has asked the
// process to end, or a Ctrl-C the command to be abandoned.
inline bool stopRequested() { return terminationRequested() || interruptRequested(); }

// Calls `redraw` when the process is continued (SIGCONT: `fg` after Ctrl-Z) while it waits to
// read, so that whoever asked can show the pending question again; null: nobody. A
// continuation from before the call is forgotten: what was then on its way out is still to
// come.
void onContinuedWhileReading(void (*redraw)());

// Waits for `pause`, or less when a stop is requested (above) first; false if one is, which
// the caller is to act on. Nothing is missed that comes just before.
bool pauseUnlessSignalled(std::chrono::milliseconds pause);
// Waits, the same way, until `descriptor` is ready for `events` (as waitUntilReady below), or
// has failed or hung up; false, ending nothing, when a stop is requested first.
bool readyUnlessSignalled(int descriptor, short events);

// The call every wait below lets the signals through with: ppoll(2) where the system has it,
// or pselect(2), POSIX's call of the same promise, which a build without ppoll always takes,
// and any build takes when asked, so that its tests run it too.
enum class SignalWait { kPpoll, kPselect };
void waitForSignalsThrough(SignalWait call);

// Waits until `descriptor` is ready for `events` (poll's POLLIN or POLLOUT), or has failed or
// hung up, which the next read or write then tells; ends the process on the way if a signal
// that ends it comes. Returns false, without waiting on, when a Ctrl-C asks for the command
// in progress to be abandoned.
bool waitUntilReady(int descriptor, short events);
