#pragma once

// The signals that end a process when nobody handles them: SIGHUP, SIGINT, SIGQUIT and SIGTERM.
// Their handlers only note that one came. Whoever is between two steps that must not be cut
// apart (an export between its temporary file and the rename) looks at the note, puts things
// back as they were, and then lets the signal end the process, exactly as it would have
// without a handler. Waiting for a descriptor happens in one place, with these signals let
// through only while waiting, so a signal that lands just before a wait is never lost.

// Installs the handlers; calls that a signal interrupts fail with EINTR instead of going on.
void catchTerminationSignals();

// Whether one of the signals has come and not yet been acted on.
bool terminationRequested();

// When one of the signals has come, ends the process by that signal (its default action: a
// core dump for SIGQUIT); otherwise returns at once.
void endIfTerminationRequested();

// Waits until `descriptor` is ready for `events` (poll's POLLIN or POLLOUT), or has failed or
// hung up, which the next read or write then tells; ends the process on the way if one of the
// signals comes.
void waitUntilReady(int descriptor, short events);
