// Threads of the program: every thread body runs inside run_thread_body, so a fatal error
// ends only that thread (its locks are poisoned on the way out) and never the process.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace quorvalen {

// Runs body; a fatal error or an escaping exception ends the body and returns false.
bool run_thread_body(const std::function<void()>& body);

// Starts a named thread (Linux keeps the first 15 bytes of the name).
std::thread start_thread(const std::string& name, std::function<void()> body);

// Names the calling thread.
void name_current_thread(const std::string& name);

}  // namespace quorvalen
