/*
 * Checks the queue's two promises: calls wait until open() and then run in the order pushed, and a
 * call pushed while another runs starts only after that one ends. The handlers log what they run,
 * so the order shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_queue.hpp"

using glsm::core::CommandQueue;

TEST(CommandQueue, HoldsCallsUntilOpenedThenRunsThemInOrder) {
  std::vector<int> ran;
  CommandQueue<int> queue([&](int& call) { ran.push_back(call); });
  queue.push(1);
  queue.push(2);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(queue.waiting(), 2u);
  queue.open();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  queue.push(3);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(CommandQueue, ACallArrivingDuringAnotherWaitsForItsEnd) {
  std::vector<std::string> log;
  CommandQueue<int>* self = nullptr;
  CommandQueue<int> queue([&](int& call) {
    log.push_back("start " + std::to_string(call));
    if (call == 1) {
      // What a dialog's nested event loop does: more calls come in while this one runs.
      self->push(2);
      self->push(3);
      EXPECT_TRUE(self->running());
    }
    log.push_back("end " + std::to_string(call));
  });
  // Set before open(): the handler follows self when call 1 runs.
  self = &queue;
  int after = 0;
  queue.setAfterEach([&] {
    EXPECT_FALSE(queue.running());
    ++after;
  });
  queue.open();
  queue.push(1);
  // Run at once, call 2 would log its start before "end 1".
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
  EXPECT_EQ(after, 3);
}
