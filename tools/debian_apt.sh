# Sourced by tools/box2d.sh and tools/arm64.sh: a private apt configuration in
# a folder of the build tree, for fetching Debian source packages and .debs of
# another architecture without touching the machine's own apt sources, apt
# state, dpkg database or dpkg architectures.
#
#   debian_apt_init DIR ARCH   write DIR/apt.conf: its own sources list (the
#                              Debian bookworm suites the machine's apt uses,
#                              as deb and deb-src, signed by the machine's
#                              Debian archive keyring), state, cache and an
#                              empty dpkg status; APT::Architecture ARCH
#   debian_apt ARGS...         apt-get with that configuration
#   debian_apt_update          apt-get update into DIR (signatures checked)
#   debian_apt_download_dir D  make D a folder apt's sandbox user may write
#   apt_install_missing PKG... install those of PKG not installed yet, with the
#                              machine's own apt (lists updated first: a fresh
#                              machine has none), sudo only when not root

debian_apt_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

debian_apt_init() {
  local dir="$1" arch="$2"
  DEBIAN_APT_DIR="$dir"
  [ -r "$debian_apt_keyring" ] || {
    echo "debian_apt: no Debian archive keyring at $debian_apt_keyring (package debian-archive-keyring)" >&2
    return 1
  }
  mkdir -p "$dir"/etc/sources.list.d "$dir"/etc/preferences.d "$dir"/etc/trusted.gpg.d \
    "$dir"/state/lists/partial "$dir"/cache/archives/partial "$dir"/dpkg
  [ -f "$dir/dpkg/status" ] || : >"$dir/dpkg/status"

  # The mirrors and suites the machine's own apt is set up with for bookworm
  # (on a fresh Debian 12 machine: the official mirror, bookworm,
  # bookworm-updates and bookworm-security), read from its sources without
  # needing its package lists.
  local entries
  entries=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
    awk '$2 ~ /^bookworm(-updates|-security)?$/' | sort -u)
  if [ -z "$entries" ]; then
    echo "debian_apt: the machine's apt sources name no Debian bookworm suite (bookworm, bookworm-updates, bookworm-security)" >&2
    return 1
  fi
  : >"$dir/etc/sources.list.new"
  local uri suite
  while read -r uri suite; do
    for type in deb deb-src; do
      echo "$type [signed-by=$debian_apt_keyring] $uri $suite main" >>"$dir/etc/sources.list.new"
    done
  done <<<"$entries"
  mv "$dir/etc/sources.list.new" "$dir/etc/sources.list"

  cat >"$dir/apt.conf" <<EOF
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Install-Recommends "false";
APT::Install-Suggests "false";
Dir::Etc::SourceList "$dir/etc/sources.list";
Dir::Etc::SourceParts "$dir/etc/sources.list.d";
Dir::Etc::Preferences "$dir/etc/preferences";
Dir::Etc::PreferencesParts "$dir/etc/preferences.d";
Dir::Etc::TrustedParts "$dir/etc/trusted.gpg.d";
Dir::Etc::Trusted "$dir/etc/trusted.gpg";
Dir::State "$dir/state";
Dir::State::status "$dir/dpkg/status";
Dir::Cache "$dir/cache";
Acquire::Languages "none";
EOF
  # As root, apt fetches as its sandbox user _apt. Where that user cannot
  # enter the folder (a checkout in root's own home, say), apt would fall back
  # to root with a warning on every download: name root as the user instead,
  # so that the fallback is this configuration's decision, said once here.
  if [ "$(id -u)" -eq 0 ] && ! debian_apt_sandbox_reaches "$dir"; then
    echo 'APT::Sandbox::User "root";' >>"$dir/apt.conf"
    echo "debian_apt: apt's sandbox user _apt cannot enter $dir; downloads there run as root"
  fi
}

# Whether apt's sandbox user exists and may enter the folders apt downloads into under DIR.
debian_apt_sandbox_reaches() {
  id _apt >/dev/null 2>&1 && command -v setpriv >/dev/null &&
    setpriv --reuid=_apt --regid=nogroup --clear-groups test -x "$1/state/lists" -a -x "$1/cache/archives" 2>/dev/null
}

debian_apt() {
  APT_CONFIG="$DEBIAN_APT_DIR/apt.conf" apt-get -q "$@"
}

debian_apt_update() {
  echo "== apt-get update (private configuration in $DEBIAN_APT_DIR)"
  debian_apt update -qq
}

# apt downloads as its sandbox user _apt when run as root; the folder it
# writes into must be that user's to write, or apt falls back to downloading
# as root with a warning.
debian_apt_download_dir() {
  mkdir -p "$1"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chown _apt "$1"
  fi
}

apt_install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  # Another apt (an unattended upgrade, a second script) may hold the lock a while.
  local wait=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}
