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
