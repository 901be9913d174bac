# Sourced by the scripts that build a library from Debian's own source
# package (tools/build-spng-mingw.sh, tools/build-fuzz-deps.sh).
#
#   ensure_deb_src             apt-get source needs a deb-src entry: as root,
#                              adds one for the release's main component when
#                              there is none; as anyone else, says how and
#                              fails.
#   unpack_source PKG DIR      Debian's source package PKG unpacked (with its
#                              patches) in DIR once; prints its folder.

# The machine's sources are in deb822 form (/etc/apt/sources.list.d/*.sources);
# a one-line-style deb-src in sources.list counts too.
has_deb_src() {
  grep -qsE '^[[:space:]]*Types:.*\<deb-src\>' /etc/apt/sources.list.d/*.sources ||
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list \
      /etc/apt/sources.list.d/*.list
}

ensure_deb_src() {
  if has_deb_src; then
    return 0
  fi
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt has no deb-src entry. As root, add one, e.g." >&2
    echo "  /etc/apt/sources.list.d/debian-src.sources: Types: deb-src," >&2
    echo "  URIs: http://deb.debian.org/debian, Suites: $codename," >&2
    echo "  Components: main; then apt-get update" >&2
    return 1
  fi
  cat >/etc/apt/sources.list.d/debian-src.sources <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update >&2
}

unpack_source() {
  local package=$1 dir=$2 found
  mkdir -p "$dir"
  found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  if [ -z "$found" ]; then
    (cd "$dir" && apt-get source "$package" >&2)
    found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  fi
  if [ -z "$found" ]; then
    echo "apt-get source $package gave no source tree in $dir" >&2
    return 1
  fi
  echo "$found"
}
