#!/usr/bin/env bash
# Peak memory of the program handling one large reply, served whole by a tiny
# loopback server, in these shapes:
#   image generate, 200:
#     one big string     {"created":1,"data":[{"b64_json":"AAAA..."}]}
#     many empty items   {"data":[{},{},...]}
#   video status t1, 200, a failed task whose error member is
#     a large array      {"id":"t1","status":"failed","error":[1,1,...]}
#     nested arrays      ... "error":[[[...[1]...]]]
#     nested objects     ... "error":{"a":{"a":...1...}}
#   image generate, 400:
#     a plain text body  eeee... (the message of the error)
# and, each URL_MIB large, a string that is printed:
#   image generate, 200:
#     one big URL        {"data":[{"url":"https://cdn/aaaa..."}]} (a result line)
#   video status t1, 200:
#     one big status     {"id":"t1","status":"ssss..."} (a progress line)
#     one big reason     {"id":"t1","status":"failed","error":"rrrr..."} (the envelope)
#
# Limits: one big string at most 2 x the reply size + 16 MiB; many empty
# items and the failed tasks at most 20 x the reply size; the plain text at
# most 3 x the reply size; the printed strings at most 3 x their reply + 16
# MiB (the reply, the decoded string, and what is printed in pieces). Prints
# every ratio; exits 1 when any limit is exceeded.
#
# Environment: BUILD_DIR (another configured build to measure; default
# <repo>/build-bench, the Release build of scripts/build bench),
# SIZE_MIB (reply size, default 60: below the bound of 64 MiB on every
# reply, so that each shape is read whole), URL_MIB (size of the printed strings'
# replies, default 40).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SIZE_MIB=${SIZE_MIB:-60}
URL_MIB=${URL_MIB:-40}

. "$ROOT/bench/lib"
ensure_packages time python3
bench_build oxlen
OXLEN="$BUILD_DIR/oxlen"

WORK=$(mktemp -d)
trap 'stop_services; rm -rf "$WORK"' EXIT

SIZE=$((SIZE_MIB * 1024 * 1024))
URL_SIZE=$((URL_MIB * 1024 * 1024))
python3 - "$WORK" "$SIZE" "$URL_SIZE" <<'EOF'
import sys
work, size, url_size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

def write(name, data):
    with open(work + "/" + name, "wb") as f:
        f.write(data)

head, tail = b'{"created":1,"data":[{"b64_json":"', b'"}]}'
write("string.json", head + b"A" * (size - len(head) - len(tail)) + tail)
count = (size - len(b'{"data":[]}') + 1) // 3
write("items.json", b'{"data":[' + b",".join([b"{}"] * count) + b"]}")

head, tail = b'{"id":"t1","status":"failed","error":', b"}"
room = size - len(head) - len(tail)
write("failed_array.json", head + b"[" + b",".join([b"1"] * ((room - 1) // 2)) + b"]" + tail)
depth = (room - 1) // 2
write("failed_nested_arrays.json", head + b"[" * depth + b"1" + b"]" * depth + tail)
depth = (room - 1) // 6
write("failed_nested_objects.json", head + b'{"a":' * depth + b"1" + b"}" * depth + tail)

write("plain.txt", b"e" * size)

head, tail = b'{"data":[{"url":"https://cdn/', b'"}]}'
write("url.json", head + b"a" * (url_size - len(head) - len(tail)) + tail)
head, tail = b'{"id":"t1","status":"', b'"}'
write("status.json", head + b"s" * (url_size - len(head) - len(tail)) + tail)
head, tail = b'{"id":"t1","status":"failed","error":"', b'"}'
write("reason.json", head + b"r" * (url_size - len(head) - len(tail)) + tail)
EOF

start_reply_server "$WORK"

bench_isolate "$WORK"

IMAGE=(image generate --prompt x --size 1024x768)
VIDEO_STATUS=(video status t1)

# Peak resident set size in KiB of one run answered with the reply file $1
# (status $2, media type $3), which must end with exit status $4; the
# command's arguments follow.
peak_kib() {
  local reply=$1 status=$2 type=$3 want=$4
  shift 4
  ln -sf "$WORK/$reply" "$WORK/reply"
  printf '%s' "$status" > "$WORK/status"
  printf '%s' "$type" > "$WORK/type"
  local got=0
  /usr/bin/time -f '%M' -o "$WORK/time.out" \
    "$OXLEN" --api-key bench --base-url "$BASE_URL" "$@" > /dev/null 2> "$WORK/stderr" || got=$?
  if [ "$got" -ne "$want" ]; then
    echo "the run answered with $reply ended with exit status $got, not $want: $(head -c 300 "$WORK/stderr")" >&2
    exit 1
  fi
  tail -n 1 "$WORK/time.out"
}

SIZE_KIB=$((SIZE / 1024))
URL_KIB=$((URL_SIZE / 1024))
status=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Runs one shape and prints its line: name, reply size in KiB, limit in KiB
# and its text, then the arguments of peak_kib.
measure_sized() {
  local name=$1 reply_kib=$2 limit=$3 limit_text=$4 peak verdict=ok
  shift 4
  peak=$(peak_kib "$@")
  if [ "$peak" -gt "$limit" ]; then
    verdict=EXCEEDED
    status=1
  fi
  echo "$name: peak $((peak / 1024)) MiB = $(ratio "$peak" "$reply_kib") x reply" \
    "(limit $limit_text = $((limit / 1024)) MiB): $verdict"
}

# The same for a reply of SIZE_MIB.
measure() {
  local name=$1
  shift
  measure_sized "$name" "$SIZE_KIB" "$@"
}

echo "reply: $SIZE_MIB MiB"
measure "one big string" $((SIZE_KIB * 2 + 16 * 1024)) "2 x reply + 16 MiB" \
  string.json 200 application/json 0 "${IMAGE[@]}"
measure "many empty items" $((SIZE_KIB * 20)) "20 x reply" items.json 200 application/json 0 "${IMAGE[@]}"
measure "failed task, error a large array" $((SIZE_KIB * 20)) "20 x reply" \
  failed_array.json 200 application/json 5 "${VIDEO_STATUS[@]}"
measure "failed task, error nested arrays" $((SIZE_KIB * 20)) "20 x reply" \
  failed_nested_arrays.json 200 application/json 5 "${VIDEO_STATUS[@]}"
measure "failed task, error nested objects" $((SIZE_KIB * 20)) "20 x reply" \
  failed_nested_objects.json 200 application/json 5 "${VIDEO_STATUS[@]}"
measure "400 with a plain text body" $((SIZE_KIB * 3)) "3 x reply" plain.txt 400 text/plain 2 "${IMAGE[@]}"
echo "printed strings: $URL_MIB MiB"
measure_sized "one big URL" "$URL_KIB" $((URL_KIB * 3 + 16 * 1024)) "3 x reply + 16 MiB" \
  url.json 200 application/json 0 "${IMAGE[@]}"
measure_sized "one big status" "$URL_KIB" $((URL_KIB * 3 + 16 * 1024)) "3 x reply + 16 MiB" \
  status.json 200 application/json 0 "${VIDEO_STATUS[@]}"
measure_sized "one big reason" "$URL_KIB" $((URL_KIB * 3 + 16 * 1024)) "3 x reply + 16 MiB" \
  reason.json 200 application/json 5 "${VIDEO_STATUS[@]}"
exit $status
