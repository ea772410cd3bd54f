/*
 * Installs one handler for SIGTERM, SIGINT and SIGHUP that writes the signal number to a
 * non-blocking pipe. A QSocketNotifier on the pipe's read end calls Handle from the event loop,
 * which empties the pipe and runs stop_. The pipe, the saved handlers and the stopping flag are
 * shared at file level.
 */
#include "stopping_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <utility>

namespace ui {
namespace {

constexpr std::array<int, 3> kStoppingSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the event loop, and the handling each signal
// had before.
int signal_pipe[2] = {-1, -1};
struct sigaction earlier[kStoppingSignals.size()];
std::atomic<bool> stopping{false};

extern "C" void NoteStoppingSignal(int signal_number) {
  // Saved and put back because the write in the handler may change errno under the interrupted
  // code.
  const int saved_errno = errno;
  if (stopping.exchange(true)) {
    // Asked again while stopping: the program ends as the signal says.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }
  const auto byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

StoppingSignals::StoppingSignals(std::function<void()> stop, QObject* parent)
    : QObject(parent), stop_(std::move(stop)) {
  // An open pipe means another instance holds the handlers: this one stays inactive, with
  // notifier_ null.
  if (signal_pipe[0] >= 0 || ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  stopping = false;
  struct sigaction handler {};
  handler.sa_handler = NoteStoppingSignal;
  handler.sa_flags = SA_RESTART;
  sigemptyset(&handler.sa_mask);
  for (std::size_t i = 0; i < kStoppingSignals.size(); ++i) {
    ::sigaction(kStoppingSignals[i], &handler, &earlier[i]);
  }
  notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StoppingSignals::Handle);
}

StoppingSignals::~StoppingSignals() {
  if (notifier_ == nullptr) return;
  for (std::size_t i = 0; i < kStoppingSignals.size(); ++i) {
    ::sigaction(kStoppingSignals[i], &earlier[i], nullptr);
  }
  delete notifier_;
  ::close(signal_pipe[0]);
  ::close(signal_pipe[1]);
  signal_pipe[0] = signal_pipe[1] = -1;
}

void StoppingSignals::Handle() {
  unsigned char byte = 0;
  bool noted = false;
  while (::read(signal_pipe[0], &byte, 1) == 1) noted = true;
  if (noted && stop_) stop_();
}

}  // namespace ui
