#!/usr/bin/env bash
# Side by side with CuteCom (Debian's cutecom, installed if missing): the CPU a quiet
# window costs with its port open and no data, and the time from start to the first
# window on the screen. Each program runs on its own Xvfb against radio-sim's pty (the
# radio says nothing until asked). Prints "name: value unit" lines. The first window is
# seen as the X server's MapNotify for it (xev watching the root window), so nothing
# polls while a program starts; the figures by the older polling with xdotool (a process
# every 5 ms, which competes with the starting program for the CPUs) follow as
# start_polled_*.
#   bench/idle/idle_and_start.sh [SECONDS_IDLE] [STARTS]   (defaults 20 and 7)
# Needs a build (scripts/build): it runs build/bin/srdo and build/bin/radio-sim.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
source "$ROOT/scripts/lib.sh"
ensure_packages cutecom xvfb xdotool x11-utils
idle="${1:-20}"
starts="${2:-7}"
bin="$ROOT/build/bin"
work="$(mktemp -d)"
display=":$((70 + RANDOM % 20))"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display" LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

exec 3< <(exec "$bin/radio-sim")
read -r pty <&3
pids+=($(pgrep -n -f "$bin/radio-sim"))

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# CPU time of a process so far, in nanoseconds: user and system time of all its threads,
# also of those that ended (a thread's own counters go with it), in clock ticks.
cpu_ns() { awk -v hz="$(getconf CLK_TCK)" '{printf "%d", ($14 + $15) * 1e9 / hz}' "/proc/$1/stat"; }
# A program's own settings, so that neither finds another run's.
fresh_home() {
  rm -rf "$work/home"
  mkdir -p "$work/home/config"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
}
cutecom_session() {
  mkdir -p "$XDG_CONFIG_HOME/CuteCom"
  printf '[sessions]\n1\\BaudRate=9600\n1\\DataBits=8\n1\\Device=%s\n1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\autoReconnect=false\n1\\name=Default\nsize=1\n' \
    "$pty" >"$XDG_CONFIG_HOME/CuteCom/CuteCom5.conf"
}
# Starts the program, gives its pid once its first window is mapped; the time it took
# goes to $took_ms.
start_until_window() {
  local t0 pid
  t0=$(now_ms)
  "$@" >/dev/null 2>&1 &
  pid=$!
  # xdotool's own --sync looks every half second: look every 5 ms instead.
  until xdotool search --onlyvisible --pid "$pid" --name '.' >/dev/null 2>&1; do sleep 0.005; done
  took_ms=$(($(now_ms) - t0))
  started=$pid
}
# The same, timed by the X server's notice that a top-level window of the program was
# mapped (read from xev on fd 4, started below); nothing polls meanwhile.
start_until_mapped() {
  local t0 line
  # What earlier runs left unread.
  while read -r -t 0.2 line <&4; do :; done
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  started=$!
  while read -r line <&4; do
    # "MapNotify event, ..." then "event 0x.., window 0x.., override NO": a window of
    # its own, not a menu or tooltip.
    [[ $line == MapNotify* ]] || continue
    read -r line <&4
    [[ $line == *"override NO"* ]] && break
  done
  took_ms=$((($(date +%s%N) - t0) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
holds_pty() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- "-> $pty\$"; }

# Start to the first window, each program several times, in turns (srdo, CuteCom, srdo,
# ...) so that a change in the machine's load falls on both alike; the first turn warms
# the caches. Beside the wall time, the CPU time the process used until its window showed
# (less moved by other work on the machine).
exec 4< <(exec stdbuf -oL xev -root -event substructure)
pids+=($(pgrep -n -f "xev -root -event substructure"))
srdo_times=(); cutecom_times=(); srdo_cpu=(); cutecom_cpu=()
srdo_polled=(); cutecom_polled=()
for _ in $(seq "$starts"); do
  for prog in srdo cutecom; do
    for how in mapped polled; do
      fresh_home
      if [ "$prog" = srdo ]; then
        cmd=("$bin/srdo" --language en)
      else
        cutecom_session
        cmd=(cutecom)
      fi
      if [ "$how" = mapped ]; then
        start_until_mapped "${cmd[@]}"
        cpu_ms=$(($(cpu_ns "$started") / 1000000))
        eval "${prog}_times+=(\"$took_ms\"); ${prog}_cpu+=(\"$cpu_ms\")"
      else
        start_until_window "${cmd[@]}"
        eval "${prog}_polled+=(\"$took_ms\")"
      fi
      kill "$started"; wait "$started" 2>/dev/null || true
    done
  done
done
for prog in srdo cutecom; do
  eval "t=(\"\${${prog}_times[@]}\"); c=(\"\${${prog}_cpu[@]}\"); p=(\"\${${prog}_polled[@]}\")"
  echo "start_to_window_${prog}: $(printf '%s\n' "${t[@]}" | median) ms (median of $starts)"
  echo "start_cpu_${prog}: $(printf '%s\n' "${c[@]}" | median) ms (median of $starts)"
  echo "start_polled_${prog}: $(printf '%s\n' "${p[@]}" | median) ms (median of $starts)"
done

# A quiet open port: CPU seconds per second of wall time.
for prog in srdo cutecom; do
  fresh_home
  if [ "$prog" = srdo ]; then
    start_until_window "$bin/srdo" --language en --port "$pty"
    win=$(xdotool search --onlyvisible --pid "$started" --name '.' | head -1)
    xdotool windowfocus --sync "$win" key --window "$win" alt+e
    sleep 0.5; xdotool key o
    sleep 1; xdotool key Return
  else
    cutecom_session
    start_until_window cutecom
    win=$(xdotool search --onlyvisible --pid "$started" --name '.' | head -1)
    xdotool windowfocus --sync "$win" key --window "$win" alt+o
  fi
  for _ in $(seq 50); do holds_pty "$started" && break; sleep 0.1; done
  if ! holds_pty "$started"; then echo "idle_cpu_${prog}: port not opened" >&2; exit 1; fi
  # Past the opening, and past the first 8.2 s in which srdo's unlock gesture is
  # accepted (its 100 ms timer stops then): the figure is the steady quiet window.
  sleep 9
  c0=$(cpu_ns "$started"); t0=$(now_ms)
  sleep "$idle"
  c1=$(cpu_ns "$started"); t1=$(now_ms)
  awk -v c=$((c1 - c0)) -v ms=$((t1 - t0)) -v p="$prog" \
    'BEGIN {printf "idle_cpu_%s: %.5f s/s (%.1f ms of CPU in %.1f s)\n", p, c / 1e9 / (ms / 1000), c / 1e6, ms / 1000}'
  kill "$started"; wait "$started" 2>/dev/null || true
done
