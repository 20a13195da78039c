/*
 * Allocates zero-filled memory aligned to IO_ALIGNMENT with aligned_alloc and frees it with free
 * through the unique_ptr deleter.
 */
#include "bench/storage/aligned_buffer.h"

#include <cstdlib>
#include <cstring>

namespace quorvalen {

void AlignedBuffer::Free::operator()(std::uint8_t* p) const { std::free(p); }

AlignedBuffer AlignedBuffer::allocate(std::size_t length) {
  AlignedBuffer buffer;
  if (length == 0 || length > (std::size_t{1} << 40)) return buffer;
  // aligned_alloc needs a size that is a multiple of the alignment, so 5000 bytes are rounded up
  // to 8192 while size_ keeps 5000.
  std::size_t rounded = (length + IO_ALIGNMENT - 1) / IO_ALIGNMENT * IO_ALIGNMENT;
  void* memory = std::aligned_alloc(IO_ALIGNMENT, rounded);
  if (!memory) return buffer;
  std::memset(memory, 0, rounded);
  buffer.data_.reset(static_cast<std::uint8_t*>(memory));
  buffer.size_ = length;
  return buffer;
}

}  // namespace quorvalen
