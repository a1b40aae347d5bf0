#!/usr/bin/env bash
# Set-up, build, run and test of the converter configurator.
#   ./run.sh          build and start the configurator on this machine's Bluetooth adapter
#   ./run.sh demo     build and start it against the built-in simulated converter
#   ./run.sh test     build with tests and run the whole suite
#   ./run.sh asan     the suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   ./run.sh tsan     the suite built with ThreadSanitizer
#   ./run.sh bench    build and run the benchmarks
#   ./run.sh sim PATH start the stand-alone simulated converter on the Unix socket PATH
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-multimedia-dev libqcustomplot-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus-daemon python3-dbusmock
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

build() {  # $1: preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}

run_tests() {  # $1: preset; the sanitizer options and filters are the test presets'
  build "$1"
  ctest --preset "$1" --timeout 300
}

binary=build/default/src/app/converter-configurator

cmd="${1:-run}"
case "$cmd" in
  run)
    install_missing; build default
    exec "$binary" ;;
  demo)
    install_missing; build default
    CONVERTER_LINK=sim exec "$binary" ;;
  test)
    install_missing; run_tests default ;;
  asan)
    install_missing; run_tests asan ;;
  tsan)
    install_missing; run_tests tsan ;;
  bench)
    install_missing; build bench
    for b in build/bench/bench/bench_*; do [ -x "$b" ] && "$b"; done ;;
  sim)
    install_missing; build default
    exec build/default/sim/converter-sim "${2:?usage: ./run.sh sim SOCKET_PATH}" ;;
  *)
    echo "usage: ./run.sh [demo|test|asan|tsan|bench|sim PATH]" >&2; exit 2 ;;
esac
