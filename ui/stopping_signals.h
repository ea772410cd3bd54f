// The signals that ask a program to stop (SIGTERM, SIGINT, SIGHUP) turned
// into an orderly end: the program quits as when its window is closed, so
// that what it cleans up on the way out (the private folder of opened
// members, the files of a job in hand) is cleaned up.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace ui {

// While it lives, each of those signals calls `stop` on the windows'
// thread, from the event loop: the handler only writes a byte to a pipe
// (all it may safely do), which a socket notifier reads. A second signal
// before the first has been handled ends the process as the signal would.
// Only one may live at a time; it puts back the signals' earlier handling
// when it goes.
class StoppingSignals : public QObject {
  Q_OBJECT

 public:
  explicit StoppingSignals(std::function<void()> stop, QObject* parent = nullptr);
  ~StoppingSignals() override;

  // False when the pipe or the handlers could not be set up.
  bool active() const { return notifier_ != nullptr; }

 private:
  void Handle();

  std::function<void()> stop_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ui
