// Bounded waits for thread tests: a hang fails the test instead of
// stalling the run.
#ifndef KELVO_TESTS_SUPPORT_WAIT_UNTIL_H
#define KELVO_TESTS_SUPPORT_WAIT_UNTIL_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvo::test {

constexpr std::chrono::seconds kThreadTestTimeout{10};

// Polls pred until it holds or the timeout passes; true when it held.
inline bool waitUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = kThreadTestTimeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A gate that threads wait at until it is opened (or the timeout passes).
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cond_.notify_all();
  }
  // True when the gate opened in time.
  bool pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, kThreadTestTimeout, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool open_ = false;
};

// Runs fn on a thread and joins it within the timeout; false when it did
// not return in time (the thread is then left detached).
inline bool finishesInTime(std::function<void()> fn,
                           std::chrono::milliseconds timeout = kThreadTestTimeout) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  std::thread t([fn = std::move(fn), done] {
    fn();
    done->set_value();
  });
  if (f.wait_for(timeout) != std::future_status::ready) {
    t.detach();
    return false;
  }
  t.join();
  return true;
}

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_WAIT_UNTIL_H
