#pragma once
// Runs host commands one at a time in arrival order. A call that arrives while another runs (from
// inside a dialog's nested event loop) waits for it; nothing runs before the queue is opened
// (the application's setup step has not run yet).

#include <deque>
#include <functional>
#include <utility>

namespace glsm::core {

template <typename Call>
class CommandQueue {
 public:
  using Runner = std::function<void(Call&)>;

  explicit CommandQueue(Runner run) : run_(std::move(run)) {}

  void push(Call call) {
    calls_.push_back(std::move(call));
    pump();
  }

  void open() {
    open_ = true;
    pump();
  }

  bool running() const { return running_; }
  std::size_t waiting() const { return calls_.size(); }

  // Called after each command, outside it (for example to deliver what was held back meanwhile).
  void setAfterEach(std::function<void()> afterEach) { afterEach_ = std::move(afterEach); }

 private:
  void pump() {
    if (running_ || !open_) return;
    while (!calls_.empty()) {
      Call call = std::move(calls_.front());
      calls_.pop_front();
      running_ = true;
      run_(call);
      running_ = false;
      if (afterEach_) afterEach_();
    }
  }

  Runner run_;
  std::function<void()> afterEach_;
  std::deque<Call> calls_;
  bool running_ = false;
  bool open_ = false;
};

}  // namespace glsm::core
