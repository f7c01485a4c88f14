/*
 * Runs a callable on a pthread created with a chosen stack size. The Job lives on the caller's
 * stack, and the caller joins before returning, so the Job and the callable outlive the thread. An
 * exception is caught on the thread and rethrown after the join.
 */
#include "desktop/large_stack_thread.h"

#include <pthread.h>

#include <exception>

namespace vantrel::desktop {
namespace {

struct Job {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

// Exceptions must not escape a thread's start routine, so each one is stored in the Job.
void* runJob(void* argument) {
  auto* job = static_cast<Job*>(argument);
  try {
    (*job->work)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool runOnThreadWithStack(size_t stackBytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  Job job{&work, nullptr};
  pthread_t thread;
  const bool created = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                       pthread_create(&thread, &attributes, runJob, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) return false;
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return true;
}

}  // namespace vantrel::desktop
