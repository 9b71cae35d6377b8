#!/usr/bin/env bash
# Peak memory of `image generate` decoding a large reply, served whole by a
# tiny loopback server, in two shapes:
#   one big string   {"created":1,"data":[{"b64_json":"AAAA..."}]}
#   many empty items {"data":[{},{},...]}
#
# Limits: one big string at most 2 x the reply size + 16 MiB; many empty items
# at most 20 x the reply size. Prints both ratios; exits 1 when a limit is
# exceeded.
#
# Environment: BUILD_DIR (default <repo>/build-bench, a Release build),
# SIZE_MIB (reply size, default 64).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
SIZE_MIB=${SIZE_MIB:-64}

if [ ! -x /usr/bin/time ]; then
  echo "installing GNU time for peak memory measurement" >&2
  apt-get install -y time >/dev/null
fi

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOXLEN_TESTS=OFF >/dev/null
fi
ninja -C "$BUILD_DIR" -j2 oxlen >/dev/null
OXLEN="$BUILD_DIR/oxlen"

WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

SIZE=$((SIZE_MIB * 1024 * 1024))
python3 - "$WORK" "$SIZE" <<'EOF'
import sys
work, size = sys.argv[1], int(sys.argv[2])
head, tail = b'{"created":1,"data":[{"b64_json":"', b'"}]}'
with open(work + "/string.json", "wb") as f:
    f.write(head + b"A" * (size - len(head) - len(tail)) + tail)
count = (size - len(b'{"data":[]}') + 1) // 3
with open(work + "/items.json", "wb") as f:
    f.write(b'{"data":[' + b",".join([b"{}"] * count) + b"]}")
EOF

# Answers every POST with the file WORK/reply; writes its base URL to WORK/ready.
cat > "$WORK/server.py" <<'EOF'
import http.server, sys
work = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(work + "/reply", "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(work + "/ready.tmp", "w") as f:
    f.write("http://127.0.0.1:%d" % server.server_address[1])
import os
os.rename(work + "/ready.tmp", work + "/ready")
server.serve_forever()
EOF
python3 "$WORK/server.py" "$WORK" &
SERVER_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/ready" ] && break
  sleep 0.05
done
BASE_URL=$(cat "$WORK/ready")

# Keep the developer's own key, config and proxies out of the runs.
export OXLEN_CONFIG_DIR="$WORK/config" OXLEN_NO_KEYCHAIN=1 no_proxy='*'
unset OXLEN_API_KEY OXLEN_API_BASE_URL http_proxy https_proxy all_proxy HTTPS_PROXY ALL_PROXY

# Peak resident set size in KiB of one request answered with the given reply.
peak_kib() {
  ln -sf "$WORK/$1" "$WORK/reply"
  if ! /usr/bin/time -f '%M' -o "$WORK/time.out" \
    "$OXLEN" --api-key bench --base-url "$BASE_URL" image generate --prompt x --size 1024x768 > /dev/null; then
    echo "the request answered with $1 failed" >&2
    exit 1
  fi
  tail -n 1 "$WORK/time.out"
}

string_peak=$(peak_kib string.json)
items_peak=$(peak_kib items.json)

SIZE_KIB=$((SIZE / 1024))
STRING_LIMIT_KIB=$((SIZE_KIB * 2 + 16 * 1024))
ITEMS_LIMIT_KIB=$((SIZE_KIB * 20))
status=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
within() { [ "$1" -le "$2" ]; }
verdict() { if within "$1" "$2"; then echo ok; else echo EXCEEDED; fi; }
within "$string_peak" "$STRING_LIMIT_KIB" || status=1
within "$items_peak" "$ITEMS_LIMIT_KIB" || status=1

echo "reply: $SIZE_MIB MiB"
echo "one big string: peak $((string_peak / 1024)) MiB = $(ratio "$string_peak" "$SIZE_KIB") x reply" \
  "(limit 2 x reply + 16 MiB = $((STRING_LIMIT_KIB / 1024)) MiB): $(verdict "$string_peak" "$STRING_LIMIT_KIB")"
echo "many empty items: peak $((items_peak / 1024)) MiB = $(ratio "$items_peak" "$SIZE_KIB") x reply" \
  "(limit 20 x reply = $((ITEMS_LIMIT_KIB / 1024)) MiB): $(verdict "$items_peak" "$ITEMS_LIMIT_KIB")"
exit $status
