#!/usr/bin/env bash
# Shows the real window talking to a simulated Kestil, without a device: starts a private JACK
# server, kestil-sim with example content on its spare ports, and the program (or the command
# given) connected to it; stops the server and the simulator when the program closes.
# Firmware updates in the demo go to the test stand-in of the programming library, which
# simulates a DFU device: nothing is flashed.
# Usage: scripts/demo.sh [build dir] [command ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
tests_bin="$build/tests/bin"
for needed in "$build/bin/NivlenConfigurator" "$tests_bin/kestil-sim" "$tests_bin/CubeProgrammer"; do
  [ -e "$needed" ] || { echo "demo: $needed is missing; build first (make build)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/kestil-demo.XXXXXX")"
server="kestil-demo-$$"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
export KESTIL_STANDIN_STATE_FILE="$work/standin-state"

# The program loads the programming library from beside itself: the demo runs a copy of it in a
# folder of its own, next to the stand-in. The real program folder never holds the stand-in.
mkdir -p "$work/bin"
cp "$build/bin/NivlenConfigurator" "$work/bin/"
ln -s "$tests_bin/CubeProgrammer" "$work/bin/CubeProgrammer"

if [ ! -e /dev/snd/seq ]; then
  jackd --no-realtime --sync --name "$server" -d dummy -r 48000 -p 128 >"$work/jackd.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    jack_lsp -s "$server" >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

"$tests_bin/kestil-sim" --name "Kestil Spare" --seed "$root/tests/data/kestilsim/demo.json" \
  --data-available 7 --hold-data-available --flashed-version 601 --dfu-guard "$(printf '%s' "${KESTIL_DFU_GUARD:-4B444655}")" \
  >"$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  grep -q "kestil-sim ready" "$work/sim.log" 2>/dev/null && break
  sleep 0.1
done
grep -q "kestil-sim ready" "$work/sim.log" || { echo "demo: the simulator did not start:" >&2; cat "$work/sim.log" >&2; exit 1; }

echo "demo: simulated Kestil ready; firmware updates go to a stand-in, nothing is flashed"
if [ $# -gt 0 ]; then
  "$@"
else
  "$work/bin/NivlenConfigurator"
fi
