/*
 * Runs thread bodies so that errors end only their thread: start_thread names the new thread and
 * calls run_thread_body, which turns a FatalUnwind or a std::exception into a false result.
 */
#include "plattform/thread.h"

#include <pthread.h>

#include <cstdio>
#include <exception>

#include "plattform/fatal.h"

namespace quorvalen {

bool run_thread_body(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const FatalUnwind&) {
    return false;  // the hook chain has already reported it
  } catch (const std::exception& e) {
    try {
      // fatal_error may throw FatalUnwind; it is caught so it cannot leave the thread.
      fatal_error(std::string(e.what()));
    } catch (const FatalUnwind&) {
    }
    return false;
  }
}

// pthread_setname_np rejects names over 15 bytes plus the terminating zero, so the name is cut.
void name_current_thread(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }

std::thread start_thread(const std::string& name, std::function<void()> body) {
  return std::thread([name, body = std::move(body)] {
    name_current_thread(name);
    run_thread_body(body);
  });
}

}  // namespace quorvalen
