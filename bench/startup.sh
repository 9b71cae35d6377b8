#!/usr/bin/env bash
# Start-up of the static program: `oxlen --version` against `curl --version`
# (the system's curl, with the distribution's shared libcurl), counted in
# instructions under callgrind, which gives the same count on a busy machine
# as on an idle one. The dynamic program (build/) is shown beside them.
#
# Goal (printed with its ratio and a verdict; the script exits 1 when missed):
# the static program's instructions at most 0.3 x curl's. Wall times of
# ROUNDS runs each, alternating, are printed for information.
#
# Environment: ROUNDS (default 200).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${ROUNDS:-200}
. "$root/scripts/lib"
ensure_packages valgrind curl bc

"$root/scripts/build" static oxlen
"$root/scripts/build" release oxlen
static=$root/build-static/oxlen
dynamic=$root/build/oxlen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load at start: $(uptime)"

# Instructions of one run of the command, from its first one (the dynamic
# loader's, for a program that has one) to its exit.
instructions() {
  local out=$work/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>"$work/valgrind.err"
  sed -n 's/^summary: //p' "$out"
}

# Seconds for ROUNDS runs of the command.
wall() {
  local start end
  start=$(date +%s.%N)
  for _ in $(seq "$ROUNDS"); do "$@" >/dev/null; done
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

curl_count=$(instructions curl --version)
static_count=$(instructions "$static" --version)
dynamic_count=$(instructions "$dynamic" --version)
ratio=$(echo "scale=3; $static_count / $curl_count" | bc -l)
printf '%-28s %14s instructions\n' "curl --version" "$curl_count" "static oxlen --version" "$static_count" \
  "dynamic oxlen --version" "$dynamic_count"

curl_time=0 static_time=0
for _ in 1 2 3; do
  curl_time=$(echo "$curl_time + $(wall curl --version)" | bc -l)
  static_time=$(echo "$static_time + $(wall "$static" --version)" | bc -l)
done
printf 'wall time of %d runs, 3 times alternating: curl %.3f s, static oxlen %.3f s (ratio %.3f)\n' "$ROUNDS" \
  "$curl_time" "$static_time" "$(echo "$static_time / $curl_time" | bc -l)"
echo "load at end: $(uptime)"

if [ "$(echo "$ratio <= 0.3" | bc -l)" = 1 ]; then
  printf 'start-up: static oxlen / curl = %.3f x instructions (goal <= 0.3): met\n' "$ratio"
else
  printf 'start-up: static oxlen / curl = %.3f x instructions (goal <= 0.3): MISSED\n' "$ratio"
  exit 1
fi
