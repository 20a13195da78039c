/*
 * Times zlib's raw deflate of the fixed input: the factory allocates both buffers and initialises
 * the stream once, each batch resets it and compresses the whole input in one Z_FINISH call, and
 * the destructor frees zlib's state with deflateEnd.
 */
#include "bench/cpu/compress.h"

#include <new>

#include "bench/cpu/batch_segments.h"
#include "bench/cpu/compress_input.h"

namespace quorvalen {

CompressKern::CompressKern(std::unique_ptr<uint8_t[]> input, std::unique_ptr<uint8_t[]> output,
                           std::unique_ptr<z_stream> compressor)
    : input_(std::move(input)), output_(std::move(output)), compressor_(std::move(compressor)) {}

CompressKern::~CompressKern() { deflateEnd(compressor_.get()); }

std::vector<double> CompressKern::run(Dauer dauer, uint64_t segments) {
  return run_batch_segments(dauer, segments, [this] {
    // A reset clears the tables the compressor allocated once; nothing is allocated here.
    z_stream& z = *compressor_;
    deflateReset(&z);
    z.next_in = input_.get();
    z.avail_in = static_cast<uInt>(COMPRESS_INPUT_BYTES);
    z.next_out = output_.get();
    z.avail_out = static_cast<uInt>(COMPRESS_OUTPUT_BYTES);
    // The rate counts the input bytes actually consumed, input size minus what avail_in still
    // holds, and the compressed size is what avail_out lost.
    deflate(&z, Z_FINISH);
    last_output_bytes_ = COMPRESS_OUTPUT_BYTES - z.avail_out;
    keep_observable(last_output_bytes_);
    return static_cast<double>(COMPRESS_INPUT_BYTES - z.avail_in);
  });
}

CoreParams CompressKern::params() const {
  CoreParams p;
  p.threads = 1;
  p.working_set_kb = COMPRESS_INPUT_BYTES / 1024;
  p.variant = "deflate" + std::to_string(COMPRESS_LEVEL);
  return p;
}

KernBox new_compress_kernel() {
  auto input = make_compress_input();
  // The trailing () zero-fills the output buffer.
  std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[COMPRESS_OUTPUT_BYTES]());
  if (!input || !output) return nullptr;
  auto compressor = std::make_unique<z_stream>();
  // Negative window bits: raw deflate, no zlib header or trailer.
  if (deflateInit2(compressor.get(), COMPRESS_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
  return std::make_unique<CompressKern>(std::move(input), std::move(output), std::move(compressor));
}

}  // namespace quorvalen
