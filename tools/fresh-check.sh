#!/usr/bin/env bash
# Proves set-up on a fresh Debian 12 machine: makes a new bookworm root with
# debootstrap (minbase plus git and ca-certificates, from the same Debian
# archive and suites as this machine's apt: bookworm, bookworm-updates,
# bookworm-security), clones this checkout's HEAD into it, and runs the
# README's two commands there as a new user meets them: root without sudo,
# no python3, no JDK, no fonts, no display, LANG unset. Prints each command's
# result and time; the exit status is the first failure's. Certificate
# authorities this machine added to its trust store are copied in, as a new
# machine of its kind has them.
#
#   bash tools/fresh-check.sh          the README's two commands
#   bash tools/fresh-check.sh --ci     then .ci/run as well
#
# Needs root (debootstrap, chroot, mounts). proc, sys and dev are mounted in
# the root only while a command runs there and are unmounted on every way out
# (an error, Ctrl-C, a kill): nothing stays mounted. The root is made under
# $FRESH_DIR (default /var/tmp) and deleted at the end; FRESH_KEEP=1 keeps it
# for a look (its path is printed).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$PWD"

run_ci=0
case "${1:-}" in
  --ci) run_ci=1 ;;
  "") ;;
  *) echo "fresh-check.sh: unknown option '$1' (--ci)" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "fresh-check.sh: must run as root (debootstrap, chroot and mounts need it)" >&2; exit 2; }
git rev-parse --verify -q HEAD >/dev/null || { echo "fresh-check.sh: $checkout has no commit to clone" >&2; exit 2; }

source tools/debian_apt.sh
apt_install_missing debootstrap debian-archive-keyring

# The archive and suites this machine's apt uses for bookworm.
mapfile -t entries < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
  awk '$2 ~ /^bookworm(-updates|-security)?$/' | sort -u)
main_uri=$(printf '%s\n' "${entries[@]}" | awk '$2 == "bookworm" {print $1; exit}')
[ -n "$main_uri" ] || { echo "fresh-check.sh: this machine's apt names no Debian bookworm suite" >&2; exit 1; }

fresh=$(mktemp -d "${FRESH_DIR:-/var/tmp}/pillarleap-fresh.XXXXXX")
chroot_dir="$fresh/root"
mounted=()

unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[$i]}" 2>/dev/null || umount -R -l "${mounted[$i]}" 2>/dev/null || true
  done
  mounted=()
  # Anything a package's scripts mounted beneath the root goes too.
  findmnt -rn -o TARGET | awk -v root="$chroot_dir/" 'index($0, root) == 1' | sort -r |
    while read -r target; do umount -l "$target" 2>/dev/null || true; done
}

finish() {
  local status=$?
  unmount_all
  if findmnt -rn -o TARGET | awk -v root="$chroot_dir/" 'index($0, root) == 1' | grep -q .; then
    echo "fresh-check.sh: something is still mounted under $chroot_dir; it is kept" >&2
  elif [ "${FRESH_KEEP:-0}" = 1 ]; then
    echo "fresh-check.sh: the root is kept in $chroot_dir"
  else
    rm -rf --one-file-system "$fresh"
  fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_system() {
  mount -t proc proc "$chroot_dir/proc" && mounted+=("$chroot_dir/proc")
  mount -t sysfs sysfs "$chroot_dir/sys" && mounted+=("$chroot_dir/sys")
  # dev with its pts and shm, as a slave so that unmounting it here never
  # reaches this machine's own /dev.
  mount --rbind /dev "$chroot_dir/dev" && mount --make-rslave "$chroot_dir/dev" && mounted+=("$chroot_dir/dev")
}

results=()
status=0
# Runs one command in the root as a fresh shell would, timed; records the result.
in_root() {
  local name="$1" command="$2" started elapsed code=0
  echo "== fresh root: $name"
  started=$(date +%s)
  mount_system
  env -i HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    chroot "$chroot_dir" /bin/bash -c "cd /root/pillarleap && $command" || code=$?
  unmount_all
  elapsed=$(( $(date +%s) - started ))
  local verdict="passed"
  [ "$code" -eq 0 ] || verdict="FAILED (exit $code)"
  results+=("$(printf '%-22s %-18s %4d min %02d s' "$name" "$verdict" $((elapsed / 60)) $((elapsed % 60)))")
  [ "$code" -eq 0 ] || { [ "$status" -ne 0 ] || status=$code; }
  return 0
}

started=$(date +%s)
echo "== debootstrap bookworm (minbase, git, ca-certificates) from $main_uri into $chroot_dir"
debootstrap --variant=minbase --include=git,ca-certificates bookworm "$chroot_dir" "$main_uri" \
  >"$fresh/debootstrap.log" 2>&1 || { tail -20 "$fresh/debootstrap.log" >&2; exit 1; }
: >"$chroot_dir/etc/apt/sources.list"
for entry in "${entries[@]}"; do
  read -r uri suite <<<"$entry"
  echo "deb $uri $suite main" >>"$chroot_dir/etc/apt/sources.list"
done
cp -L /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true
# The machine's own network trust goes with it: certificate authorities it
# added (an egress proxy's, say) are part of the network a new machine of its
# kind meets, not of the project's set-up.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$chroot_dir/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$chroot_dir/usr/local/share/ca-certificates/"
  chroot "$chroot_dir" update-ca-certificates >/dev/null 2>&1 || true
fi
git clone -q --no-local "$checkout" "$chroot_dir/root/pillarleap"
results+=("$(printf '%-22s %-18s %4d min %02d s' "fresh root" "made" $(( ($(date +%s) - started) / 60 )) $(( ($(date +%s) - started) % 60 )))")

in_root "bash tools/play.sh" "bash tools/play.sh"
in_root "bash tools/test.sh" "bash tools/test.sh"
[ "$run_ci" -eq 0 ] || in_root "bash .ci/run" "bash .ci/run"

echo "== fresh root: results ($(git rev-parse --short HEAD), $(nproc) cores, $(date -u +%Y-%m-%d))"
printf '%s\n' "${results[@]}"
exit "$status"
