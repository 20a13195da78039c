#!/usr/bin/env bash
# `make sanitize`: builds the code twice more, with AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan/) and with ThreadSanitizer (build-tsan/), runs the whole test suite in each and
# ends with a summary. Exit status 0 only when both trees built, every test passed and no
# process left a sanitizer report.
# Usage: scripts/sanitize.sh [jobs] [asan|tsan ...]   (default: 3 jobs, both trees)
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
JOBS="${1:-3}"
shift || true
TREES=("$@")
[ "${#TREES[@]}" -gt 0 ] || TREES=(asan tsan)
SUPPRESSIONS="$ROOT/sanitize"

declare -A BUILT TESTS FAILED REPORTS UNDEFINED

# The sanitizer runtime settings for one tree. ASan, LSan and TSan reports go to files (one
# per process, named after the program), so a finding in a child process whose output a test
# swallows is still seen and counted. UBSan's messages stay on standard error in the combined
# build, but every finding ends its process; the summary takes them from the test log.
sanitizer_environment() {
  local tree="$1" reports="$2"
  case "$tree" in
    asan)
      # The crash guard gives its thread an alternate signal stack of its own; ASan would take
      # it for one of its own and fail unmapping it when the thread ends.
      export ASAN_OPTIONS="log_path=$reports/report:log_exe_name=1:detect_leaks=1:use_sigaltstack=0"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
      export LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp:print_suppressions=0"
      ;;
    tsan)
      export TSAN_OPTIONS="log_path=$reports/report:log_exe_name=1:suppressions=$SUPPRESSIONS/tsan.supp:print_suppressions=0:second_deadlock_stack=1"
      ;;
  esac
}

run_tree() {
  local tree="$1" flavour dir="$ROOT/build-$1"
  case "$tree" in
    asan) flavour=address ;;
    tsan) flavour=thread ;;
    *) echo "sanitize: unknown tree '$tree' (asan or tsan)"; BUILT[$tree]=no; return ;;
  esac
  mkdir -p "$dir"
  echo "== build-$tree: installing the WebGPU library, configuring, building with $JOBS jobs (log: build-$tree/sanitize-build.log)"
  if ! { bash "$ROOT/scripts/install-deps.sh" "$dir/lib" &&
         cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVALEN_SANITIZER="$flavour" &&
         cmake --build "$dir" -j "$JOBS"; } > "$dir/sanitize-build.log" 2>&1; then
    tail -n 30 "$dir/sanitize-build.log"
    echo "== build-$tree: the build failed"
    BUILT[$tree]=no
    return
  fi
  BUILT[$tree]=yes

  local reports="$dir/sanitizer-reports" log="$dir/sanitize-ctest.log"
  rm -rf "$reports"
  mkdir -p "$reports"
  echo "== build-$tree: running the test suite with $JOBS jobs (log: build-$tree/sanitize-ctest.log)"
  (sanitizer_environment "$tree" "$reports" &&
   ctest --test-dir "$dir" -j "$JOBS" --timeout 600 --output-on-failure) > "$log" 2>&1
  TESTS[$tree]="$(sed -n 's/.*tests passed, [0-9]* tests\? failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)"
  FAILED[$tree]="$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' |
                   sed -E 's/^[[:space:]]+[0-9]+ - //')"
  REPORTS[$tree]="$(find "$reports" -type f | sort)"
  UNDEFINED[$tree]="$(grep -h 'runtime error:' "$log" | sort -u)"
  [ -n "${FAILED[$tree]}" ] && printf '%s\n' "${FAILED[$tree]}" | sed 's/^/   failed: /'
}

# The first line that names the finding, e.g. "SUMMARY: AddressSanitizer: heap-use-after-free ...",
# without the process id, so that the same finding in several processes reads the same.
report_headline() {
  { grep -m 1 '^SUMMARY:' "$1" || grep -m 1 -E 'ERROR|WARNING' "$1" || head -n 1 "$1"; } |
    sed -E 's/^==[^=]*==[0-9]+==//'
}

# One line per distinct finding of a tree: how many processes reported it and one report file.
summarise_reports() {
  local tree="$1" file
  while IFS= read -r file; do
    printf '%s\t%s\n' "$(report_headline "$file")" "${file#"$ROOT"/}"
  done <<< "${REPORTS[$tree]}" | sort | awk -F '\t' -v tree="build-$tree" '
    $1 != headline { if (count) print line; headline = $1; count = 0; example = $2 }
    { count++; line = sprintf("  %s: %d process(es), e.g. %s\n    %s", tree, count, example, headline) }
    END { if (count) print line }'
}

for tree in "${TREES[@]}"; do run_tree "$tree"; done

echo
echo "== make sanitize: summary"
status=0
printf '  %-12s %-6s %7s %7s %8s\n' tree built tests failed reports
for tree in "${TREES[@]}"; do
  tests="${TESTS[$tree]:--}"
  failed=0
  [ -n "${FAILED[$tree]:-}" ] && failed="$(printf '%s\n' "${FAILED[$tree]}" | wc -l)"
  reports=0
  [ -n "${REPORTS[$tree]:-}" ] && reports="$(printf '%s\n' "${REPORTS[$tree]}" | wc -l)"
  printf '  %-12s %-6s %7s %7s %8s\n' "build-$tree" "${BUILT[$tree]}" "$tests" "$failed" "$reports"
  if [ "${BUILT[$tree]}" != yes ] || [ "$tests" = - ] || [ "$failed" != 0 ] || [ "$reports" != 0 ]; then
    status=1
  fi
done
for tree in "${TREES[@]}"; do
  [ -n "${FAILED[$tree]:-}" ] && printf '%s\n' "${FAILED[$tree]}" | sed "s|^|  failed in build-$tree: |"
  [ -n "${REPORTS[$tree]:-}" ] && summarise_reports "$tree"
  [ -n "${UNDEFINED[$tree]:-}" ] && printf '%s\n' "${UNDEFINED[$tree]}" | sed "s|^|  undefined behaviour in build-$tree: |"
done
if [ "$status" -eq 0 ]; then
  echo "  clean: every test passed and no sanitizer report was written"
else
  echo "  NOT clean: see the failed tests and reports above (test output in build-<tree>/sanitize-ctest.log)"
fi
exit "$status"
