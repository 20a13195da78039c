#!/bin/bash
# Runs our single-thread CPU kernels beside established tools on this machine and prints the
# ratios. Not a test: the figures only mean something on an otherwise idle machine.
#
#   bench/compare-cpu.sh [build folder]      (default: build)
#
# References (installed with apt-get when missing):
#   memory bandwidth  mbw block-wise memcpy (1 MiB blocks), counted STREAM-style (read + write =
#                     2 x the bytes copied); one huge memcpy takes a slower non-temporal path.
#                     A core's memcpy (string-move microcode) outruns plain load/store loops such
#                     as ours or STREAM's, so expect ours at about three quarters of it
#   memory latency    a plain C pointer chase over the same working set (Debian has no packaged
#                     latency tool), compiled here with gcc -O2
#   AES               openssl speed -evp aes-128-ecb (16 KiB blocks)
#   deflate           zlib level 6 raw deflate from python3 over the very same 1 MiB input
#   FMA               the core's peak: lanes x 2 flops x FMA units (FMA_UNITS, default 2) x clock
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
figures="$build/quorvalen_cpu_figures"
[ -x "$figures" ] || { echo "not built: $figures (cmake --build $build --target quorvalen_cpu_figures)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

need() {  # need <command> <package>
  command -v "$1" > /dev/null || { apt-get update -qq && apt-get install -y -qq "$2" > /dev/null; }
}
need mbw mbw
need openssl openssl
need gcc gcc
need python3 python3

echo "Last: $(cut -d' ' -f1-3 /proc/loadavg) (the figures need an idle machine)"
echo "Our kernels (full procedure, one bound core; references on the same core) ..."
"$figures" --dump-compress-input "$work/input.bin" > "$work/ours.tsv"
cpu=$(awk -F'\t' '$1 == "#cpu" { print $2 }' "$work/ours.tsv")
# The references run on the core ours was bound to, so both see the same neighbours.
on_core() { if [ "$cpu" -ge 0 ]; then taskset -c "$cpu" "$@"; else "$@"; fi; }
ours() { awk -v k="$1" -F'\t' '$1 == k { print $2 }' "$work/ours.tsv"; }
ours_ws_kb() { awk -v k="$1" -F'\t' '$1 == k { print $7 }' "$work/ours.tsv"; }
ratio() { python3 -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print(f'{a / b:.3f}' if b else '-')" "$1" "$2"; }
rows=()
row() { rows+=("$(printf '%-16s %14.4g %14.4g %8s  %s' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4")"); }

# Memory bandwidth: one array of ours (a third of the working set), never below 256 MiB.
array_mib=$(( $(ours_ws_kb cpu_mem_bw_1t) / 3 / 1024 ))
[ "$array_mib" -ge 256 ] || array_mib=256
mbw_mib_s=$(on_core mbw -q -n 6 -t2 -b 1048576 "$array_mib" | awk '/^AVG/ { for (i = 1; i <= NF; i++) if ($i == "Copy:") print $(i + 1) }')
row cpu_mem_bw "$(ours cpu_mem_bw_1t)" "$(python3 -c "print(2 * $mbw_mib_s * 1048576)")" "bytes/s, mbw block memcpy x2 over ${array_mib} MiB"

# Memory latency: the same working set, one random cycle of 64-byte lines.
cat > "$work/chase.c" <<'C'
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
int main(int argc, char** argv) {
  size_t lines = strtoull(argv[1], 0, 10) / 64, reads = 50000000;
  uint32_t* next = aligned_alloc(64, lines * 64);
  uint32_t* order = malloc(lines * sizeof *order);
  for (size_t i = 0; i < lines; ++i) order[i] = (uint32_t)i;
  srand48(7);
  for (size_t i = lines - 1; i > 0; --i) {  /* Sattolo: one cycle */
    size_t j = (size_t)(drand48() * i);
    uint32_t t = order[i]; order[i] = order[j]; order[j] = t;
  }
  for (size_t i = 0; i < lines; ++i) next[order[i] * 16] = order[(i + 1) % lines];
  volatile uint32_t sink;
  uint32_t p = 0;
  for (size_t i = 0; i < lines; ++i) p = next[p * 16];  /* touch every line once */
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  for (size_t i = 0; i < reads; ++i) p = next[p * 16];
  clock_gettime(CLOCK_MONOTONIC, &b);
  sink = p;
  (void)sink;
  printf("%.3f\n", ((b.tv_sec - a.tv_sec) * 1e9 + (b.tv_nsec - a.tv_nsec)) / reads);
  return 0;
}
C
gcc -O2 -o "$work/chase" "$work/chase.c"
chase_bytes=$(( $(ours_ws_kb cpu_mem_lat_1t) * 1024 ))
ref_ns=$(on_core "$work/chase" "$chase_bytes")
row cpu_mem_lat "$(ours cpu_mem_lat_1t)" "$ref_ns" "ns per read (lower is better), plain C chase over $((chase_bytes >> 20)) MiB"

# AES-128: openssl's best path on this processor (it may use wider AES units than our
# 128-bit instructions).
aes=$(on_core openssl speed -mr -elapsed -seconds 3 -bytes 16384 -evp aes-128-ecb 2>/dev/null | awk -F: '/^\+F:/ { print $4 }')
row cpu_crypto "$(ours cpu_crypto_1t)" "$aes" "bytes/s, openssl speed -evp aes-128-ecb"

# Deflate level 6, raw, over our own input, the way our kernel runs it.
zlib_bps=$(on_core python3 - "$work/input.bin" <<'PY'
import sys, time, zlib
data = open(sys.argv[1], "rb").read()
n, start = 0, time.perf_counter()
while time.perf_counter() - start < 3:
    z = zlib.compressobj(6, zlib.DEFLATED, -15)
    z.compress(data); z.flush()
    n += len(data)
print(n / (time.perf_counter() - start))
PY
)
row cpu_compress "$(ours cpu_compress_1t)" "$zlib_bps" "bytes/s, python3 zlib level 6 raw, same 1 MiB"

# FMA: the core's peak at its current clock.
mhz=$(awk -F: '/^cpu MHz/ { printf "%d", $2; exit }' /proc/cpuinfo)
max_khz=$(cat /sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq 2>/dev/null || echo 0)
[ "$max_khz" -gt 0 ] && mhz=$(( max_khz / 1000 ))
bits=$(grep -q avx512f /proc/cpuinfo && echo 512 || (grep -q ' fma' /proc/cpuinfo && echo 256 || echo 128))
peak=$(python3 -c "print($bits / 32 * 2 * ${FMA_UNITS:-2} * $mhz * 1e6)")
row cpu_fp_simd "$(ours cpu_fp_simd_1t)" "$peak" "flops/s against ${bits}-bit x ${FMA_UNITS:-2} FMA units x ${mhz} MHz"

echo
printf '%-16s %14s %14s %8s  %s\n' kernel ours reference ratio "what is compared"
printf '%s\n' "${rows[@]}"
echo
echo "Spread of our repetitions (mad_rel, range_rel, verdict):"
awk -F'\t' '$1 != "#cpu" { printf "  %-22s %s %s %s\n", $1, $4, $5, $6 }' "$work/ours.tsv"
