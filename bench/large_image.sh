#!/usr/bin/env bash
# Large local images through `--dry-run image generate` and through a real
# request to the local fake service: peak memory, wall time and CPU time.
#
# Goals (each printed with its ratio and a verdict; the script exits 1 when
# one is missed):
# - peak memory at most 32 MiB in both runs, whatever the image size and
#   however many images: shown for a small and a large image side by side,
#   and for MANY images of MANY_MIB each in one request;
# - the real request's wall time at most 1.1 x that of `curl -T` sending the
#   very same JSON bytes to the same server (alternating runs, medians);
# - the dry run's CPU time at most 0.6 x that of `base64 -w0 FILE > /dev/null`
#   (alternating runs, medians).
# The machine's load is printed first and last: on a shared machine the
# times mean little without it.
#
# Environment: BUILD_DIR (another configured build to measure; default
# <repo>/build-bench, the Release build of scripts/build bench),
# SIZE_MIB (default 200), SMALL_MIB (default 20), MANY (default 50),
# MANY_MIB (default 2), ROUNDS (default 15).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SIZE_MIB=${SIZE_MIB:-200}
SMALL_MIB=${SMALL_MIB:-20}
MANY=${MANY:-50}
MANY_MIB=${MANY_MIB:-2}
ROUNDS=${ROUNDS:-15}
MEMORY_LIMIT_KIB=$((32 * 1024))
REQUEST_LIMIT=1.1
DRY_RUN_LIMIT=0.6

. "$ROOT/bench/lib"
ensure_packages time curl
bench_build oxlen oxlen-fake
OXLEN="$BUILD_DIR/oxlen"
FAKE="$BUILD_DIR/oxlen-fake"

WORK=$(mktemp -d)
trap 'stop_services; rm -rf "$WORK"' EXIT

echo "load at start: $(uptime)"

bench_isolate "$WORK"

start_service "$WORK/ready" "$FAKE" --ready-file "$WORK/ready"
BASE_URL=$service_address

make_image() {  # path, MiB
  head -c $(($2 * 1024 * 1024)) /dev/urandom > "$1"
  sync "$1"             # no writeback of it during the timed runs
  cat "$1" > /dev/null  # warm the page cache for every contender alike
}

# The two runs as command words (GNU time runs programs, not shell functions).
DRY_RUN=("$OXLEN" --dry-run image generate --prompt x)
REQUEST=("$OXLEN" --api-key bench --base-url "$BASE_URL" image generate --prompt x)

# Peak resident set size in KiB of one command; its stdout is discarded.
peak_kib() {
  /usr/bin/time -f '%M' -o "$WORK/time.out" "$@" > /dev/null
  tail -n 1 "$WORK/time.out"
}

# Wall seconds, or user + system CPU seconds, of one run; stdout discarded.
wall_seconds() {
  local start end
  start=$EPOCHREALTIME
  "$@" > /dev/null
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
# CPU time through the shell's own timer, to the millisecond: GNU time
# rounds to hundredths, too coarse for runs of a few tens of milliseconds.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" > /dev/null; } 2> "$WORK/time.out"
  awk '{ printf "%.4f\n", $1 + $2 }' "$WORK/time.out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
verdict() { if within "$1" "$2"; then echo ok; else echo MISSED; fi; }
status=0

# --- memory: a small and a large image side by side, and many images -------
# Prints one line: the label, then the two peaks against the limit. The
# arguments after the label are the images, each passed with --image.
measure_memory() {
  local label=$1 images=() chars=0 image
  shift
  for image in "$@"; do
    images+=(--image "$image")
    chars=$((chars + ($(stat -c %s "$image") + 2) / 3 * 4))
  done
  # The dry-run document must hold every image as base64.
  document_chars=$("${DRY_RUN[@]}" "${images[@]}" | wc -c)
  if [ "$document_chars" -lt "$chars" ]; then
    echo "$label: dry-run printed $document_chars bytes, less than the $chars of the base64 text" >&2
    exit 1
  fi
  if ! "${REQUEST[@]}" "${images[@]}" > /dev/null; then
    echo "$label: the request to the fake service failed" >&2
    exit 1
  fi
  dry_peak=$(peak_kib "${DRY_RUN[@]}" "${images[@]}")
  real_peak=$(peak_kib "${REQUEST[@]}" "${images[@]}")
  within "$dry_peak" "$MEMORY_LIMIT_KIB" || status=1
  within "$real_peak" "$MEMORY_LIMIT_KIB" || status=1
  printf '  %-18s dry run %6.1f MiB (%s x limit: %s), request %6.1f MiB (%s x limit: %s)\n' "$label:" \
    "$(awk -v k="$dry_peak" 'BEGIN { print k / 1024 }')" "$(ratio "$dry_peak" "$MEMORY_LIMIT_KIB")" \
    "$(verdict "$dry_peak" "$MEMORY_LIMIT_KIB")" \
    "$(awk -v k="$real_peak" 'BEGIN { print k / 1024 }')" "$(ratio "$real_peak" "$MEMORY_LIMIT_KIB")" \
    "$(verdict "$real_peak" "$MEMORY_LIMIT_KIB")"
}

echo "peak memory (limit $((MEMORY_LIMIT_KIB / 1024)) MiB):"
for mib in "$SMALL_MIB" "$SIZE_MIB"; do
  make_image "$WORK/image-$mib.png" "$mib"
  measure_memory "$mib MiB image" "$WORK/image-$mib.png"
done
many=()
for i in $(seq "$MANY"); do
  head -c $((MANY_MIB * 1024 * 1024)) /dev/urandom > "$WORK/many-$i.png"
  many+=("$WORK/many-$i.png")
done
sync
measure_memory "$MANY x $MANY_MIB MiB" "${many[@]}"
rm -f "${many[@]}"
[ "$SMALL_MIB" = "$SIZE_MIB" ] || rm -f "$WORK/image-$SMALL_MIB.png"
IMAGE="$WORK/image-$SIZE_MIB.png"

# --- request wall time against curl -T of the same JSON bytes ----------------
# The very body the program sends, as a file for curl.
BODY="$WORK/body.json"
{
  printf '%s' '{"model":"oxlen-image-2.1-flash","prompt":"x","size":"1024x768","extra_body":{"image":["data:image/png;base64,'
  base64 -w0 "$IMAGE"
  printf '%s' '"],"response_format":"url"}}'
} > "$BODY"
sync "$BODY"
cat "$BODY" > /dev/null
CURL=(curl -sS -o /dev/null -X POST -T "$BODY" -H 'Content-Type: application/json' -H 'Expect:'
  "$BASE_URL/v1/images/generations")

: > "$WORK/real.times"
: > "$WORK/curl.times"
for _ in $(seq "$ROUNDS"); do
  wall_seconds "${REQUEST[@]}" --image "$IMAGE" >> "$WORK/real.times"
  wall_seconds "${CURL[@]}" >> "$WORK/curl.times"
done
real_time=$(median < "$WORK/real.times")
curl_time=$(median < "$WORK/curl.times")
request_ratio=$(ratio "$real_time" "$curl_time")
within "$request_ratio" "$REQUEST_LIMIT" || status=1
echo "request wall time (median of $ROUNDS, alternating): oxlen ${real_time}s, curl -T ${curl_time}s;" \
  "ratio $request_ratio (limit $REQUEST_LIMIT): $(verdict "$request_ratio" "$REQUEST_LIMIT")"
rm -f "$BODY"

# --- dry-run CPU time against base64 -w0 -------------------------------------
: > "$WORK/dry.times"
: > "$WORK/base64.times"
for _ in $(seq "$ROUNDS"); do
  cpu_seconds "${DRY_RUN[@]}" --image "$IMAGE" >> "$WORK/dry.times"
  cpu_seconds base64 -w0 "$IMAGE" >> "$WORK/base64.times"
done
dry_time=$(median < "$WORK/dry.times")
base64_time=$(median < "$WORK/base64.times")
dry_ratio=$(ratio "$dry_time" "$base64_time")
within "$dry_ratio" "$DRY_RUN_LIMIT" || status=1
echo "dry-run CPU time (median of $ROUNDS, alternating): oxlen ${dry_time}s, base64 -w0 ${base64_time}s;" \
  "ratio $dry_ratio (limit $DRY_RUN_LIMIT): $(verdict "$dry_ratio" "$DRY_RUN_LIMIT")"

echo "load at end: $(uptime)"
exit $status
