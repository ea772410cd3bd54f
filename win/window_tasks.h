// Tasks that the worker's thread hands to a window's thread: each is queued
// and the window is sent a private message, on which it runs what is
// queued, in order. This is the Post of app::Worker for Win32 windows.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "app/worker.h"

namespace win {

// The private message that asks a window to run its queued tasks.
inline constexpr UINT kRunTasksMessage = WM_APP + 1;

class WindowTasks {
 public:
  // The window whose thread runs the tasks; set once it exists.
  void Attach(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
  }

  app::Post post() {
    return [this](std::function<void()> task) {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
      // One message is enough for any number of tasks queued before it is
      // handled.
      if (!signalled_ && window_ != nullptr && PostMessageW(window_, kRunTasksMessage, 0, 0)) {
        signalled_ = true;
      }
    };
  }

  // Runs the tasks queued; on kRunTasksMessage, on the window's thread.
  void RunQueued() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty()) {
          signalled_ = false;
          return;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  HWND window_ = nullptr;
  std::deque<std::function<void()>> tasks_;
  bool signalled_ = false;
};

}  // namespace win
