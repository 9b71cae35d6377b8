#!/usr/bin/env bash
# Peak memory and time of one large local image through `--dry-run image
# generate` and through a real request to the local fake service.
#
# Limits: peak memory at most 1.5 x the image size + 16 MiB in both runs;
# dry-run time at most 1.5 x that of `base64 -w0 FILE > /dev/null` on the same
# file, measured in the same run. Prints both ratios; exits 1 when a limit is
# exceeded.
#
# Environment: BUILD_DIR (default <repo>/build-bench, a Release build),
# SIZE_MIB (default 200), ROUNDS (timed rounds, best kept; default 5).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
SIZE_MIB=${SIZE_MIB:-200}
ROUNDS=${ROUNDS:-5}

if [ ! -x /usr/bin/time ]; then
  echo "installing GNU time for peak memory measurement" >&2
  apt-get install -y time >/dev/null
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOXLEN_TESTS=OFF -DOXLEN_FAKE=ON >/dev/null
ninja -C "$BUILD_DIR" -j2 oxlen oxlen-fake >/dev/null
OXLEN="$BUILD_DIR/oxlen"
FAKE="$BUILD_DIR/oxlen-fake"

WORK=$(mktemp -d)
FAKE_PID=""
cleanup() {
  if [ -n "$FAKE_PID" ]; then
    kill "$FAKE_PID" 2>/dev/null || true
    wait "$FAKE_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

IMAGE="$WORK/large.png"
head -c $((SIZE_MIB * 1024 * 1024)) /dev/urandom > "$IMAGE"
cat "$IMAGE" > /dev/null  # warm the page cache for every contender alike
SIZE_KIB=$((SIZE_MIB * 1024))
LIMIT_KIB=$((SIZE_KIB * 3 / 2 + 16 * 1024))

# Peak resident set size in KiB of one command; its stdout is discarded.
peak_kib() {
  /usr/bin/time -f '%M' -o "$WORK/time.out" "$@" > /dev/null
  tail -n 1 "$WORK/time.out"
}

# Best wall time in seconds of ROUNDS runs of one command.
best_seconds() {
  local best="" start end elapsed
  for _ in $(seq "$ROUNDS"); do
    start=$EPOCHREALTIME
    "$@" > /dev/null
    end=$EPOCHREALTIME
    elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v a="$elapsed" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$elapsed; fi
  done
  echo "$best"
}

# Keep the developer's own key, config and proxies out of the runs.
export OXLEN_CONFIG_DIR="$WORK/config" OXLEN_NO_KEYCHAIN=1 no_proxy='*'
unset OXLEN_API_KEY OXLEN_API_BASE_URL http_proxy https_proxy all_proxy HTTPS_PROXY ALL_PROXY

DRY=("$OXLEN" --dry-run image generate --prompt x --image "$IMAGE")

# The dry-run document must hold the whole image as base64.
expected_chars=$(( (SIZE_MIB * 1024 * 1024 + 2) / 3 * 4 ))
document_chars=$("${DRY[@]}" | wc -c)
if [ "$document_chars" -lt "$expected_chars" ]; then
  echo "dry-run printed $document_chars bytes, less than the $expected_chars of the base64 text" >&2
  exit 1
fi

dry_peak=$(peak_kib "${DRY[@]}")

"$FAKE" --ready-file "$WORK/ready" > /dev/null &
FAKE_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/ready" ] && break
  sleep 0.05
done
BASE_URL=$(cat "$WORK/ready")
REAL=("$OXLEN" --api-key bench --base-url "$BASE_URL" image generate --prompt x --image "$IMAGE")
if ! "${REAL[@]}" > "$WORK/real.out"; then
  echo "the request to the fake service failed" >&2
  exit 1
fi
real_peak=$(peak_kib "${REAL[@]}")

dry_time=$(best_seconds "${DRY[@]}")
base64_time=$(best_seconds base64 -w0 "$IMAGE")

status=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
verdict() {
  if within "$1" "$2"; then echo ok; else echo EXCEEDED; fi
}

echo "image: $SIZE_MIB MiB; memory limit 1.5 x image + 16 MiB = $((LIMIT_KIB / 1024)) MiB"
for run in dry-run request; do
  if [ "$run" = dry-run ]; then peak=$dry_peak; else peak=$real_peak; fi
  within "$peak" "$LIMIT_KIB" || status=1
  echo "memory ($run): peak $((peak / 1024)) MiB = $(ratio "$peak" "$SIZE_KIB") x image size;" \
    "$(ratio "$peak" "$LIMIT_KIB") of the limit: $(verdict "$peak" "$LIMIT_KIB")"
done
time_ratio=$(ratio "$dry_time" "$base64_time")
within "$time_ratio" 1.5 || status=1
echo "time: dry-run ${dry_time}s, base64 -w0 ${base64_time}s; ratio $time_ratio (limit 1.5): $(verdict "$time_ratio" 1.5)"
exit $status
