// The physics thread of a shown physics scene, owned by the scene: started when the scene is
// built, told to stop and joined when the scene is dropped (before its GPU objects go).
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "plattform/thread.h"
#include "szenen/physik/physik_faden.h"

namespace quorvalen {

template <class Entry>
class PhysikLauf {
 public:
  // Runs body(state, link) on a thread of its own; `workers` 0 lets the pool choose.
  template <class State, class Body>
  PhysikLauf(const std::string& name, uint64_t frames, uint64_t queue_limit, uint64_t workers, State state, Body body)
      : link_(std::make_shared<PhysikVerbindung<Entry>>(frames, queue_limit, workers)) {
    auto owned = std::make_shared<State>(std::move(state));
    thread_ = start_thread(name, [link = link_, owned, body] { body(std::move(*owned), *link); });
  }

  PhysikLauf(const PhysikLauf&) = delete;
  PhysikLauf& operator=(const PhysikLauf&) = delete;

  ~PhysikLauf() {
    link_->stop.store(true);
    link_->wake_all();
    if (thread_.joinable()) thread_.join();
  }

  PhysikVerbindung<Entry>& link() { return *link_; }
  const PhysikVerbindung<Entry>& link() const { return *link_; }

 private:
  std::shared_ptr<PhysikVerbindung<Entry>> link_;
  std::thread thread_;
};

}  // namespace quorvalen
