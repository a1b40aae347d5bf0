#!/usr/bin/env bash
# Set-up, build, run and test of the converter configurator.
#   ./run.sh          build and start the configurator on this machine's Bluetooth adapter
#   ./run.sh demo     build and start it against the built-in simulated converter
#   ./run.sh test     build with tests and run the whole suite
#   ./run.sh asan     the suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   ./run.sh tsan     the suite built with ThreadSanitizer
#   ./run.sh bench    build and run the benchmarks
#   ./run.sh fuzz [SECONDS]  build the fuzz/ harnesses with clang and run each for SECONDS (60)
#   ./run.sh sim PATH start the stand-alone simulated converter on the Unix socket PATH
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-multimedia-dev libqcustomplot-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus-daemon python3-dbusmock
  clang libclang-rt-14-dev
  gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {  # $1: preset; the targets follow (none: the preset's own, for default every test too)
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" ${1:+--target "$@"}
}

# What the run, the demo and the simulated converter need: no test.
program_targets=(converter-configurator converter-sim)

run_tests() {  # $1: preset; the sanitizer options and filters are the test presets'
  build "$1"
  ctest --preset "$1" --timeout 300
}

binary=build/default/src/app/converter-configurator

# Runs every harness of fuzz/ (each <harness>_fuzz.cpp) at once for $1 seconds. Each starts from
# its kept corpus (fuzz/corpus/, never written) and a working corpus under build/fuzz/ that keeps
# what it found for the next run; findings land in build/fuzz/findings/. Prints the executions
# each reached; a harness that was not built, failed, or ran no input fails the run.
run_fuzzers() {
  local seconds=$1 out=build/fuzz/runs h
  local harnesses=()
  for h in fuzz/*_fuzz.cpp; do
    h=${h#fuzz/}
    harnesses+=("${h%_fuzz.cpp}")
  done
  # Inputs up to a few KiB: config.cfg is ~3 KiB before its texts.
  local -A max_len=([state_file]=12288 [log_reader]=8192) pids=()
  mkdir -p "$out" build/fuzz/findings
  for h in "${harnesses[@]}"; do
    rm -f "$out/$h.log"
    [ -x "build/fuzz/fuzz/fuzz_$h" ] || continue
    mkdir -p "build/fuzz/corpus/$h"
    ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "build/fuzz/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=10 -max_len="${max_len[$h]:-4096}" \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$h-" \
      "build/fuzz/corpus/$h" "fuzz/corpus/$h" >"$out/$h.log" 2>&1 &
    pids[$h]=$!
  done
  local failed=0
  for h in "${harnesses[@]}"; do
    local runs="" result=ok status=0
    if [ -z "${pids[$h]:-}" ]; then
      result="NOT BUILT: no build/fuzz/fuzz/fuzz_$h (add_fuzz_harness($h ...) in fuzz/CMakeLists.txt?)"
    else
      wait "${pids[$h]}" || status=$?
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$h.log")
      if grep -qE "^==[0-9]+==ERROR|^SUMMARY: |check failed|ALARM: working on the last Unit|deadly signal" "$out/$h.log"; then
        result="FINDING (see $out/$h.log, build/fuzz/findings/)"
      elif [ "$status" -ne 0 ]; then
        result="FAILED with exit status $status (see $out/$h.log)"
      elif ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
        result="RAN NO INPUT (see $out/$h.log)"
      fi
    fi
    [ "$result" = ok ] || failed=1
    printf '%-14s %12s executions  %s\n' "$h" "${runs:-?}" "$result"
  done
  return $failed
}

cmd="${1:-run}"
case "$cmd" in
  run)
    install_missing; build default "${program_targets[@]}"
    exec "$binary" ;;
  demo)
    install_missing; build default "${program_targets[@]}"
    CONVERTER_LINK=sim exec "$binary" ;;
  test)
    install_missing; run_tests default ;;
  asan)
    install_missing; run_tests asan ;;
  tsan)
    install_missing; run_tests tsan ;;
  fuzz)
    install_missing; build fuzz
    run_fuzzers "${2:-60}" ;;
  bench)
    install_missing; build bench
    for b in build/bench/bench/bench_*; do
      if [ -f "$b" ] && [ -x "$b" ]; then "$b"; fi
    done ;;
  sim)
    install_missing; build default "${program_targets[@]}"
    exec build/default/sim/converter-sim "${2:?usage: ./run.sh sim SOCKET_PATH}" ;;
  *)
    echo "usage: ./run.sh [demo|test|asan|tsan|bench|fuzz [SECONDS]|sim PATH]" >&2; exit 2 ;;
esac
