#!/usr/bin/env bash
# CPU time the program spends hiding secrets in one large line: `video status t`
# answered with {"id":"t","status":"<key x REPEAT>"}, while two keys that share
# a prefix are hidden (the one given with --api-key and another one in
# OXLEN_API_KEY). The status line on standard error is then the key REPEAT
# times, each shown as "***"; the script checks that it is.
#
# Prints the user and system CPU seconds of the run and the size of the line.
#
# Environment: BUILD_DIR (another configured build to measure; default
# <repo>/build-bench, the Release build of scripts/build bench),
# REPEAT (default 300000, a reply of 6.9 MB).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
REPEAT=${REPEAT:-300000}

. "$ROOT/bench/lib"
ensure_packages time python3
bench_build oxlen
OXLEN="$BUILD_DIR/oxlen"

WORK=$(mktemp -d)
trap 'stop_services; rm -rf "$WORK"' EXIT

FLAG_KEY=sk-bench-shared-0000001
ENV_KEY=sk-bench-shared-0000002

python3 - "$WORK/reply" "$FLAG_KEY" "$REPEAT" <<'EOF'
import sys
path, key, repeat = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])
with open(path, "wb") as f:
    f.write(b'{"id":"t","status":"' + key * repeat + b'"}')
EOF

printf 200 > "$WORK/status"
printf application/json > "$WORK/type"
start_reply_server "$WORK"

bench_isolate "$WORK"

got=0
OXLEN_API_KEY=$ENV_KEY /usr/bin/time -f '%U %S' -o "$WORK/time.out" \
  "$OXLEN" --api-key "$FLAG_KEY" --base-url "$BASE_URL" video status t > /dev/null 2> "$WORK/stderr" || got=$?
if [ "$got" -ne 0 ]; then
  echo "the run ended with exit status $got: $(head -c 300 "$WORK/stderr")" >&2
  exit 1
fi
python3 - "$WORK/stderr" "$REPEAT" <<'EOF'
import sys
with open(sys.argv[1], "rb") as f:
    lines = f.read().split(b"\n")
want = b"Status: " + b"***" * int(sys.argv[2])
if lines[0] != want:
    sys.exit("the status line is not the hidden key %s times: %r..." % (sys.argv[2], lines[0][:80]))
EOF
read -r user system < "$WORK/time.out"
echo "status line of $(stat -c %s "$WORK/reply") bytes with two keys sharing a prefix hidden:" \
  "user $user s, system $system s"
