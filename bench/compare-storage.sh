#!/usr/bin/env bash
# Sets our storage kernels beside fio on the same folder: sequential 1 MiB reads (8 jobs, depth 1),
# random 4 KiB reads at depth 1 and 32, and sequential 1 MiB write-through writes, all unbuffered.
# Usage: bench/compare-storage.sh [FOLDER] [MiB]   (default: the current folder, 1024 MiB)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
FOLDER="${1:-$PWD}"
MIB="${2:-1024}"
command -v fio >/dev/null || { apt-get install -y -qq fio >/dev/null; }
cmake --build "$ROOT/build" --target quorvalen-storage-bench >/dev/null

ours="$("$ROOT/build/quorvalen-storage-bench" "$FOLDER" "$MIB")"
echo "$ours"

file="$FOLDER/quorvalen_fio_$$.bin"
trap 'rm -f "$file"' EXIT
fio_value() {  # prints bytes/s or IOPS of one fio job
  fio --name=q --filename="$file" --size="${MIB}M" --direct=1 --time_based --runtime=5 --output-format=terse \
      --terse-version=3 "$@" | awk -F';' -v rw="$RW" '{ if (rw == "read") print $7 * 1024 " " $8; else print $48 * 1024 " " $49 }'
}
RW=read;  seq_read=$(fio_value --rw=read --bs=1M --numjobs=8 --group_reporting --ioengine=psync)
RW=read;  qd1=$(fio_value --rw=randread --bs=4k --iodepth=1 --ioengine=psync)
RW=read;  qd32=$(fio_value --rw=randread --bs=4k --iodepth=32 --ioengine=io_uring)
RW=write; seq_write=$(fio_value --rw=write --bs=1M --sync=1 --ioengine=psync)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
ours_of() { echo "$ours" | awk -v k="$1" '$1 == k { print $2 }'; }
printf '%-18s %16s %16s %7s\n' kernel ours fio ratio
for pair in "ssd_seq_read:${seq_read% *}" "ssd_rand4k_qd1:${qd1#* }" "ssd_rand4k_qd32:${qd32#* }" "ssd_seq_write:${seq_write% *}"; do
  name="${pair%%:*}"; theirs="${pair#*:}"; mine="$(ours_of "$name")"
  printf '%-18s %16s %16s %7s\n' "$name" "${mine:--}" "$theirs" "$(ratio "${mine:-0}" "$theirs")"
done
