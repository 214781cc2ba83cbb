#include <windows.h>

#include <string>

#include "platform/large_stack_thread.hpp"
#include "platform/registry_text.hpp"

namespace glsm::platform {

namespace {

struct ThreadJob {
  const std::function<void()>* body;
  bool failed = false;
};

DWORD WINAPI threadEntry(LPVOID arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    (*job->body)();
  } catch (...) {
    job->failed = true;
  }
  return 0;
}

// SetThreadDescription exists from Windows 10 1607 on; older systems go without the name.
void nameThread(HANDLE thread, const char* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return;
  auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "SetThreadDescription")));
  if (!set) return;
  const std::u16string wide = registry::utf8ToUtf16(name);
  set(thread, reinterpret_cast<PCWSTR>(wide.c_str()));
}

}  // namespace

StackThreadResult runOnThreadWithStack(const std::function<void()>& body, std::size_t stackBytes, const char* name) {
  ThreadJob job{&body};
  // The size is the stack's reserve, not its first commit, as a thread's stack size is on Linux.
  HANDLE thread = ::CreateThread(nullptr, stackBytes, threadEntry, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return StackThreadResult::ThreadFailed;
  if (name) nameThread(thread, name);
  const bool joined = ::WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0;
  ::CloseHandle(thread);
  if (!joined) return StackThreadResult::BodyFailed;
  return job.failed ? StackThreadResult::BodyFailed : StackThreadResult::Ok;
}

}  // namespace glsm::platform
