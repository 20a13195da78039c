// Zero-filled I/O buffers aligned to 4096 bytes, as unbuffered (O_DIRECT) transfers demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvalen {

inline constexpr std::size_t IO_ALIGNMENT = 4096;

class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  // An empty buffer when the length is 0, too large, or the memory cannot be had.
  static AlignedBuffer allocate(std::size_t length);

  bool empty() const { return !data_; }
  std::uint8_t* data() { return data_.get(); }
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
};

}  // namespace quorvalen
