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

. "$ROOT/scripts/lib"
ensure_packages time python3
if [ -n "${BUILD_DIR:-}" ]; then
  ninja -C "$BUILD_DIR" -j "$(job_count)" oxlen >/dev/null
else
  BUILD_DIR=$ROOT/build-bench
  "$ROOT/scripts/build" bench oxlen
fi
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

# Answers every request with WORK/reply; writes its base URL to WORK/ready.
cat > "$WORK/server.py" <<'EOF'
import http.server, os, sys
work = sys.argv[1]
with open(work + "/reply", "rb") as f:
    body = f.read()
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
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
os.rename(work + "/ready.tmp", work + "/ready")
server.serve_forever()
EOF
start_service "$WORK/ready" python3 "$WORK/server.py" "$WORK"
BASE_URL=$service_address

# Keep the developer's own key, config and proxies out of the run.
export OXLEN_CONFIG_DIR="$WORK/config" OXLEN_NO_KEYCHAIN=1 no_proxy='*'
unset OXLEN_API_BASE_URL http_proxy https_proxy all_proxy HTTPS_PROXY ALL_PROXY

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
