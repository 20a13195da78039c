/*
 * Runs the loopback result server script under Python as a child process and lets tests read what
 * it saw. The constructor writes the plan into a fresh folder, spawns the script with the port,
 * log and plan file paths, and waits for the port file to build the base address. requests()
 * re-reads the whole log on each call, and the destructor stops the child before deleting the
 * folder. unused_loopback_base gives an address where nothing listens.
 */
#include "upload/fake_server.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "json/parse.h"

extern char** environ;

namespace quorvalen::test_support {
namespace fs = std::filesystem;

FakeServer::FakeServer(const std::string& plan_json) : folder_(fresh_folder("qv-fake-server-")) {
  write_text(folder_ / "plan.json", plan_json);
  const std::string port_file = (folder_ / "port").string();
  const std::string log_file = (folder_ / "log.jsonl").string();
  const std::string plan_file = (folder_ / "plan.json").string();
  std::vector<std::string> args = {PYTHON3_EXECUTABLE, FAKE_SERVER_SCRIPT, port_file, log_file, plan_file};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // posix_spawn does not search PATH, so argv[0] is used as the path given; the child gets this
  // process's environment.
  if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("fake server did not start");
  }
  // Python's start-up is slow on a loaded machine; the wait is bounded but generous.
  for (int tries = 0; tries < 600 && !fs::exists(port_file); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!fs::exists(port_file)) throw std::runtime_error("fake server gave no port");
  base_ = "http://127.0.0.1:" + read_text(port_file);
}

FakeServer::~FakeServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::vector<JsonValue> FakeServer::requests() const {
  std::vector<JsonValue> lines;
  // Before the first request there may be no log, which gives an empty list; lines that do not
  // parse are dropped.
  std::istringstream log(fs::exists(folder_ / "log.jsonl") ? read_text(folder_ / "log.jsonl") : "");
  for (std::string line; std::getline(log, line);) {
    auto parsed = parse_json(line);
    if (parsed) lines.push_back(std::move(parsed).value());
  }
  return lines;
}

std::string unused_loopback_base() {
  // Port 0 lets the system pick a free loopback port, which is read back; closing the socket
  // leaves no listener on it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace quorvalen::test_support
