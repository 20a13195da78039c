// cpu_compress: raw deflate at level 6 of a fixed 1 MiB input, counted as input bytes per second.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "bench/kern.h"

namespace quorvalen {

inline constexpr uint64_t COMPRESS_OUTPUT_BYTES = 1114112;  // 1 MiB + 64 KiB: room for any input
inline constexpr int COMPRESS_LEVEL = 6;

class CompressKern : public Kern {
 public:
  // Takes a compressor already set up for raw deflate at level 6; zlib's state points back at
  // its stream, so the stream stays where it was set up.
  CompressKern(std::unique_ptr<uint8_t[]> input, std::unique_ptr<uint8_t[]> output,
               std::unique_ptr<z_stream> compressor);
  CompressKern(const CompressKern&) = delete;
  CompressKern& operator=(const CompressKern&) = delete;
  ~CompressKern() override;

  std::string_view name() const override { return "cpu_compress"; }
  std::string_view unit() const override { return "bytes_s"; }
  std::vector<double> run(Dauer dauer, uint64_t segments) override;
  CoreParams params() const override;

  // The compressed size of the last batch.
  uint64_t last_output_bytes() const { return last_output_bytes_; }
  const uint8_t* output() const { return output_.get(); }

 private:
  std::unique_ptr<uint8_t[]> input_;
  std::unique_ptr<uint8_t[]> output_;
  std::unique_ptr<z_stream> compressor_;
  uint64_t last_output_bytes_ = 0;
};

// Nothing when the buffers or the compressor cannot be had.
KernBox new_compress_kernel();

}  // namespace quorvalen
