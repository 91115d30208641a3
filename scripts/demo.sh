#!/usr/bin/env bash
# Shows the real window talking to a simulated Kestil, without a device: starts a private JACK
# server, kestil-sim with example content on its spare ports, and the program (or the command
# given) connected to it; stops the server and the simulator when the program closes.
# Firmware updates in the demo go to the test stand-in of the programming library, which
# simulates a DFU device: nothing is flashed.
# The window opens on the Update page; the data pages are reached from the Debug page, whose
# button appears when a file named as the reveal setting is dropped on the window. The demo
# makes such a file in its folder and says where it is.
# Usage: scripts/demo.sh [build dir] [command ...]
# A command runs instead of the program, with KESTIL_DEMO_DIR naming the demo's folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_arg="${1:-$root/build}"
shift || true
# Absolute, so that the link to the stand-in made in another folder below resolves.
build="$(cd "$build_arg" 2>/dev/null && pwd)" ||
  { echo "demo: no build folder $build_arg; build first (make build)" >&2; exit 1; }
tests_bin="$build/tests/bin"
for needed in "$build/bin/NivlenConfigurator" "$tests_bin/kestil-sim" "$tests_bin/jack-store-check" \
  "$tests_bin/CubeProgrammer"; do
  [ -e "$needed" ] || { echo "demo: $needed is missing; build first (make build)" >&2; exit 1; }
done

# The file name whose drop reveals the Debug page, as the program reads it: the setting
# debugRevealName from the first of its settings files that holds it (user files before system
# ones, the application's before the organisation's); the default when there is none or it is
# empty.
reveal_name() {
  local folders folder file found
  IFS=: read -r -a folders <<<"${XDG_CONFIG_HOME:-$HOME/.config}:${XDG_CONFIG_DIRS:-/etc/xdg}"
  for folder in "${folders[@]}"; do
    for file in "$folder/NivlenControllers/NivlenConfigurator.conf" \
      "$folder/NivlenControllers.conf"; do
      [ -r "$file" ] || continue
      # Prints "=" and the value when the key is there. Qt quotes a value holding , ; or = and
      # escapes \ and " in it.
      found="$(awk '
        BEGIN { general = 1 }
        /^[[:space:]]*\[/ { general = ($0 ~ /^[[:space:]]*\[General\][[:space:]]*\r?$/); next }
        general && /^[[:space:]]*debugRevealName[[:space:]]*=/ {
          sub(/^[^=]*=[[:space:]]*/, ""); sub(/[[:space:]]*\r?$/, "")
          if ($0 ~ /^".*"$/) {
            $0 = substr($0, 2, length($0) - 2); gsub(/\\"/, "\""); gsub(/\\\\/, "\\")
          }
          print "=" $0; exit
        }' "$file")"
      if [ -n "$found" ]; then
        found="${found#=}"
        printf '%s\n' "${found:-trace.opener}"
        return
      fi
    done
  done
  printf '%s\n' "trace.opener"
}

# JACK keeps a machine-wide table of a few servers, and a server that does not shut down cleanly
# (a client of it died first) keeps its entry until a server of the same name starts again. So
# the demo's server always has one name, used by one demo at a time.
server="kestil-demo"
exec {server_lock}>"${TMPDIR:-/tmp}/$server.lock"
if ! flock -n "$server_lock"; then
  echo "demo: waiting for the other demo to close" >&2
  flock "$server_lock"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kestil-demo.XXXXXX")"
pids=()
# A JACK server leaves sockets and semaphores behind, the more when it was not shut down cleanly.
remove_server_leftovers() {
  rm -f /dev/shm/*_"$server"_* 2>/dev/null || true
}
# Stops the simulator before the server it is a client of.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  remove_server_leftovers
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
  # JACK's machine-wide metadata store, once wedged, hangs every JACK client for ever: say so and
  # how to clear it, rather than wait.
  "$tests_bin/jack-store-check" || { echo "demo: not started" >&2; exit 1; }
  remove_server_leftovers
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
# In a folder of its own: the name comes from a setting and must not meet the demo's own files.
mkdir "$work/drop"
reveal_file="$work/drop/$(reveal_name)"
if : >"$reveal_file" 2>/dev/null; then
  echo "demo: the window opens on the Update page. To reach the Setlists, Pads and Configuration"
  echo "demo: pages, drop this file on the window and press the Debug button that appears; the"
  echo "demo: buttons of the other pages show from there:"
  echo "demo:   $reveal_file"
else
  echo "demo: no file can be named as the setting debugRevealName says; the Debug page, and" \
    "with it the data pages, stays hidden" >&2
fi
export KESTIL_DEMO_DIR="$work"
if [ $# -gt 0 ]; then
  "$@"
else
  "$work/bin/NivlenConfigurator"
fi
