#include "platform/signals.h"

#include <poll.h>
#include <sys/select.h>

#include <cerrno>
#include <csignal>

#include "platform/standard_descriptors.h"

volatile std::sig_atomic_t pendingInterrupt = 0;

namespace {

constexpr int kTerminationSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

volatile sig_atomic_t requested = 0;         // the signal that came to end the process, or 0
volatile sig_atomic_t sigintInterrupts = 0;  // SIGINT interrupts commands, at a terminal
volatile sig_atomic_t continued = 0;         // SIGCONT came and no wait has seen it yet
void (*redrawOnContinue)() = nullptr;
#if CATALOGUE_HAVE_PPOLL
SignalWait waitCall = SignalWait::kPpoll;  // a build without ppoll has pselect alone
#endif

extern "C" void noteContinued(int) { continued = 1; }

extern "C" void noteSignal(int signal) {
  if (signal == SIGINT && sigintInterrupts != 0) {
    pendingInterrupt = 1;
  } else {
    requested = signal;
  }
}

// The signals a wait lets through, and only a wait: those that end the process, and SIGCONT.
sigset_t waitedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kTerminationSignals) sigaddset(&set, signal);
  sigaddset(&set, SIGCONT);
  return set;
}

// Waits until `descriptor` (-1: none) is ready for `events`, or `timeout` (null: none) has
// passed, with the signal mask `open` only while it waits, through the call chosen.
int waitWithMask(int descriptor, short events, const timespec* timeout, const sigset_t& open) {
#if CATALOGUE_HAVE_PPOLL
  if (waitCall == SignalWait::kPpoll) {
    pollfd watched{descriptor, events, 0};
    return ::ppoll(descriptor >= 0 ? &watched : nullptr, descriptor >= 0 ? 1 : 0, timeout, &open);
  }
#endif
  if (descriptor >= FD_SETSIZE) return 1;  // beyond select: the read or write will tell
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  if (descriptor >= 0 && (events & POLLIN) != 0) FD_SET(descriptor, &readable);
  if (descriptor >= 0 && (events & POLLOUT) != 0) FD_SET(descriptor, &writable);
  return ::pselect(descriptor + 1, &readable, &writable, nullptr, timeout, &open);
}

}  // namespace

void catchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write comes back with EINTR
  for (const int signal : kTerminationSignals) {
    struct sigaction previous {};
    // A signal the parent set to be ignored (nohup, a background job's SIGINT) stays ignored.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  // The process goes on when continued whatever the handler does; it only tells a wait.
  action.sa_handler = noteContinued;
  ::sigaction(SIGCONT, &action, nullptr);
}

void onContinuedWhileReading(void (*redraw)()) {
  redrawOnContinue = redraw;
  continued = 0;
}

void interruptCommandsOnSigint(bool on) { sigintInterrupts = on ? 1 : 0; }

void waitForSignalsThrough(SignalWait call) {
#if CATALOGUE_HAVE_PPOLL
  waitCall = call;
#else
  static_cast<void>(call);  // pselect is all this build has
#endif
}

bool terminationRequested() { return requested != 0; }

void endIfTerminationRequested() {
  const int signal = requested;
  if (signal == 0) return;
  // What was typed ahead is not handed to the shell as commands; Ctrl-\ ends at once, as ever.
  if (signal != SIGQUIT) discardUnreadTerminalInput();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Not reached: the default action of each of these signals ends the process.
}

namespace {

// One wait, as waitWithMask's, unless a stop is requested before it or while it lasts: false
// then, and nothing is ended. The request is looked at with the signals held back, so that
// one coming just before the wait cuts it short instead of being missed.
bool waitUnlessStopped(int descriptor, short events, const timespec* timeout) {
  const sigset_t blocked = waitedSignals();
  sigset_t open;
  ::sigprocmask(SIG_BLOCK, &blocked, &open);
  if (!stopRequested()) waitWithMask(descriptor, events, timeout, open);
  ::sigprocmask(SIG_SETMASK, &open, nullptr);
  return !stopRequested();
}

}  // namespace

bool pauseUnlessSignalled(std::chrono::milliseconds pause) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pause);
  const timespec timeout{static_cast<time_t>(seconds.count()),
                         static_cast<long>((pause - seconds).count() * 1000000)};
  return waitUnlessStopped(-1, 0, &timeout);
}

bool readyUnlessSignalled(int descriptor, short events) {
  return waitUnlessStopped(descriptor, events, nullptr);
}

bool waitUntilReady(int descriptor, short events) {
  const sigset_t blocked = waitedSignals();
  sigset_t open;
  ::sigprocmask(SIG_BLOCK, &blocked, &open);
  bool ready = true;
  for (;;) {
    // Checked with the signals held back, and let through only inside the wait: one that comes
    // between the check and the wait cuts the wait short instead of being missed.
    if (terminationRequested()) {
      ::sigprocmask(SIG_SETMASK, &open, nullptr);
      endIfTerminationRequested();
    }
    if (interruptRequested()) {
      ready = false;
      break;
    }
    if (continued != 0) {
      continued = 0;
      if ((events & POLLIN) != 0 && redrawOnContinue != nullptr) redrawOnContinue();
    }
    if (waitWithMask(descriptor, events, nullptr, open) >= 0 || errno != EINTR) break;
  }
  ::sigprocmask(SIG_SETMASK, &open, nullptr);
  return ready;
}
