#include "run_record/hardware.h"

namespace quorvalen {

// The records hold only values (texts, optionals, vectors), so a copy is a deep copy.
Memory default_memory() { return Memory{}; }
Hardware clone_hardware(const Hardware& hardware) { return hardware; }
std::vector<Gpu> clone_gpu_list(const std::vector<Gpu>& gpus) { return gpus; }
Storage clone_storage(const Storage& storage) { return storage; }

}  // namespace quorvalen
