#!/usr/bin/env bash
# Runs the static program on a Debian system it was not built on, as a user
# of that system would: installed in /usr/local/bin of the root that
# OXLEN_ROOT names (scripts/debian-root) and run there with chroot, against
# the fake service on this machine's loopback, reached by a name that only
# the root's hosts file knows, over HTTPS trusted through the system's own CA
# store (the fake's certificate added as a local CA with
# update-ca-certificates). Checks --version, a dry run with a local image, a
# real request, and key set and key status without HOME (the home from the
# root's password file). Prints one line per check; exits 1 when one fails.
# Usage: OXLEN_ROOT=DIR tests/tools/static_program_in_root.sh PROGRAM FAKE VERSION
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib"
program=$1 fake=$2 version=$3
r=${OXLEN_ROOT:?OXLEN_ROOT names the root}
chroot=$(command -v chroot)

work=$(mktemp -d)
trap 'stop_services; rm -rf "$work"' EXIT

host=oxlen-fake.test
start_service "$work/ready" "$fake" --tls --tls-names "DNS:$host" --cert-file "$work/ca.pem" --ready-file "$work/ready"
base_url=https://$host:${service_address##*:}

install -m 0755 "$program" "$r/usr/local/bin/oxlen"
printf '127.0.0.1 %s\n' "$host" >>"$r/etc/hosts"
mkdir -p "$r/usr/local/share/ca-certificates"
cp "$work/ca.pem" "$r/usr/local/share/ca-certificates/oxlen-fake.crt"
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$chroot" "$r" update-ca-certificates >/dev/null
printf '\x89PNG' >"$r/tmp/photo.png"

failed=0
# check NAME EXPECTED-OUTPUT-PATTERN [HOME] -- ARGS...: the program in the root
# exits 0 and its standard output matches the extended pattern.
check() {
  local name=$1 pattern=$2 home=$3
  shift 4
  local out err=$work/err status=0
  local env=(PATH=/usr/local/bin:/usr/bin:/bin)
  [ -z "$home" ] || env+=(HOME="$home")
  out=$(env -i "${env[@]}" "$chroot" "$r" oxlen "$@" 2>"$err" </dev/null) || status=$?
  if [ "$status" -eq 0 ] && grep -qE "$pattern" <<<"$out"; then
    echo "ok: $name"
  else
    echo "FAILED: $name: exit $status, output: $out, error: $(cat "$err")" >&2
    failed=1
  fi
}

check "--version" "^oxlen version $version\$" /root -- --version
check "dry run with a local image" '"data:image/png;base64,iVBORw=="' /root -- \
  --dry-run image generate --prompt p --image /tmp/photo.png
check "HTTPS through the system's CA store" '^https://.*/files/img-1\.png$' /root -- \
  --base-url "$base_url" --api-key k image generate --prompt p
check "key set without HOME" '^$' "" -- key set sk-debian-root
check "key status without HOME" '"source": "saved"' "" -- key status
if [ "$(cat "$r/root/.config/oxlen/config.yml" 2>/dev/null)" != 'api_key: "sk-debian-root"' ]; then
  echo "FAILED: the key is not in the home of the root's password file" >&2
  failed=1
fi
exit "$failed"
