/*
 * Runs a callable on a new pthread with the requested stack size and blocks until it ends. The job
 * record lives on the caller's stack, which holds because the join comes before the return. An
 * exception in the body is caught in the thread and comes back as a flag.
 */
#include "platform/large_stack_thread.hpp"

#include <pthread.h>

namespace glsm::platform {

namespace {

struct ThreadJob {
  const std::function<void()>* body;
  const char* name;
  bool failed = false;
};

void* threadEntry(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  // Linux refuses names over 15 bytes; the result is ignored, so the body runs either way.
  if (job->name) pthread_setname_np(pthread_self(), job->name);
  try {
    (*job->body)();
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

StackThreadResult runOnThreadWithStack(const std::function<void()>& body, std::size_t stackBytes, const char* name) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return StackThreadResult::ThreadFailed;
  ThreadJob job{&body, name};
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attr, stackBytes) == 0 &&
                       pthread_create(&thread, &attr, threadEntry, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return StackThreadResult::ThreadFailed;
  if (pthread_join(thread, nullptr) != 0) return StackThreadResult::BodyFailed;
  return job.failed ? StackThreadResult::BodyFailed : StackThreadResult::Ok;
}

}  // namespace glsm::platform
