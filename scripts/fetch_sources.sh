#!/usr/bin/env bash
# Downloads the third-party sources that the build compiles from Debian's source
# packages, through a private apt configuration so the system's apt sources stay
# untouched. Usage: scripts/fetch_sources.sh [quickjs] [boost] [qemu]   (default: quickjs)
# The tarballs land in $NORV_DEPS_DIR (default: <repo>/.deps); an existing download
# is kept, so running this again is cheap and quiet.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
deps="${NORV_DEPS_DIR:-$repo/.deps}"
apt_root="$deps/apt"
mkdir -p "$deps" "$apt_root/lists/partial" "$apt_root/cache/archives/partial"

wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=(quickjs)

have() { compgen -G "$deps/$1" > /dev/null; }

missing=()
for w in "${wanted[@]}"; do
  case "$w" in
    quickjs) have 'quickjs_2025.04.26.orig.tar.*' || missing+=(quickjs/trixie) ;;
    boost) have 'boost1.74_1.74.0*.orig.tar.*' || missing+=(boost1.74/bookworm) ;;
    libuv) have 'libuv1_1.44.2.orig.tar.*' || missing+=(libuv1/bookworm) ;;
    qemu) have 'qemu-user_*.deb' || missing+=(qemu) ;;
    *) echo "unknown source: $w" >&2; exit 2 ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The mirror is whichever one this system's apt already uses: the first URIs line
# of the deb822 sources, else the first deb line of the one-line sources.
system_mirror() {
  local deb822=/etc/apt/sources.list.d/debian.sources one_line=/etc/apt/sources.list
  if [ -r "$deb822" ]; then
    awk 'tolower($1) == "uris:" { print $2; exit }' "$deb822"
  fi
  if [ -r "$one_line" ]; then
    # deb [options] URI suite components
    sed -e 's/\[[^]]*\]//' "$one_line" | awk '$1 == "deb" { print $2; exit }'
  fi
}
mirror="$(system_mirror | head -n1)"
mirror="${mirror%/}"
if [ -z "$mirror" ]; then
  echo "no Debian mirror found in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list" >&2
  exit 1
fi

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$apt_root/sources.list" <<LIST
deb [signed-by=$keyring] $mirror bookworm-backports main
deb-src [signed-by=$keyring] $mirror trixie main
deb-src [signed-by=$keyring] $mirror bookworm main
LIST

apt_opts=(
  -o "Dir::Etc::SourceList=$apt_root/sources.list"
  -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_root/lists"
  -o "Dir::Cache=$apt_root/cache"
  -o Dir::State::status=/dev/null
  -o APT::Architectures::=amd64
  -o Debug::NoLocking=1
  -o APT::Sandbox::User=root
)

echo "fetching ${missing[*]} from Debian's source packages"
apt-get -qq "${apt_opts[@]}" update
cd "$deps"
for m in "${missing[@]}"; do
  if [ "$m" = qemu ]; then
    apt-get -qq "${apt_opts[@]}" download qemu-user/bookworm-backports
  else
    apt-get -qq "${apt_opts[@]}" source --download-only "$m"
  fi
done
