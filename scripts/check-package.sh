#!/usr/bin/env bash
# Builds the Debian package of the program (a release build of the program alone, in
# build/package) and checks it as a distribution's reviewer and a range PC would receive it:
# lintian, the AppStream metadata, the desktop entry and the manual page; its declared
# dependencies and its files; its command line; and that the unpacked program opens its window
# and finds every library it loads in a package that its dependencies bring.
# The tools' reports are shown only when they find something. With CI=true warnings are errors.
# The test command runs it after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

werror=OFF
if [ "${CI:-}" = "true" ]; then
  werror=ON
fi

fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "== package: build"
cmake --preset package -DTAVIK_WARNINGS_AS_ERRORS=$werror >/dev/null
cmake --build --preset package
rm -rf build/package/deb
cpack --preset package -B "$PWD/build/package/deb" >/dev/null
debs=(build/package/deb/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in build/package/deb"
deb="${debs[0]}"
echo "package: $deb"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== package: control fields"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends
[ "$(dpkg-deb -f "$deb" Package)" = "tavik-et" ] || fail "the package is not called tavik-et"
depends="$(dpkg-deb -f "$deb" Depends)"
# The names in Depends, alternatives included, without versions.
dep_names() {
  tr ',|' '\n\n' <<<"$1" | sed -e 's/(.*)//' -e 's/:any//' -e 's/[[:space:]]//g' | sed '/^$/d'
}
declared="$(dep_names "$depends")"
# Libraries found by dpkg-shlibdeps, and the QML modules the window imports, which it cannot see.
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6network6 libqt6qml6 libqt6quick6 \
  libqt6quickcontrols2-6 libqt6svg6 libqt6sql6 libqt6sql6-sqlite libqrencode4 \
  libqt6httpserver6 libqt6websockets6 \
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls \
  qml6-module-qtquick-templates qml6-module-qtqml-workerscript; do
  grep -qx "$needed" <<<"$declared" || fail "Depends lacks $needed: $depends"
done
# The fonts are compiled in.
if grep -qx "fonts-lato" <<<"$declared"; then
  fail "Depends names fonts-lato, which the program does not read at run time"
fi

echo "== package: files"
# Regular files only, as paths under the root.
files="$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $NF}' | sed 's|^\./|/|' | sort)"
metainfo=/usr/share/metainfo/invalid.tavik_et.TavikEt.metainfo.xml
manual=/usr/share/man/man1/tavik-et.1.gz
expected="$(printf '%s\n' /usr/bin/tavik-et /usr/share/applications/tavik-et.desktop \
  /usr/share/icons/hicolor/scalable/apps/tavik-et.svg "$metainfo" "$manual" \
  /usr/share/doc/tavik-et/copyright /usr/share/doc/tavik-et/changelog.Debian.gz \
  /usr/share/lintian/overrides/tavik-et | sort)"
if [ "$files" != "$expected" ]; then
  echo "files in the package:" >&2
  echo "$files" >&2
  fail "the package must hold exactly the program, its desktop entry, icon, AppStream metadata, manual page, copyright, changelog and lintian overrides"
fi
dpkg-deb -c "$deb" | awk '$NF == "./usr/bin/tavik-et" {print $1}' | grep -q '^-rwxr-xr-x$' ||
  fail "/usr/bin/tavik-et is not executable"

dpkg -x "$deb" "$work/root"
program="$work/root/usr/bin/tavik-et"
file "$program" | grep -Eq 'ELF 64-bit LSB (pie )?executable, .*, stripped$' ||
  fail "unexpected program file: $(file "$program")"
if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then
  fail "the program carries a library search path of its own"
fi
grep -q '^<svg ' "$work/root/usr/share/icons/hicolor/scalable/apps/tavik-et.svg" ||
  fail "the icon is not an SVG picture"

# Runs a checker quietly: its report is shown, and the check fails, when it ends with an error
# status or (with quiet_or_fail) says anything at all.
checked() {
  local what="$1"
  shift
  if ! "$@" >"$work/report" 2>&1; then
    cat "$work/report" >&2
    fail "$what"
  fi
}
quiet_or_fail() {
  local what="$1"
  shift
  checked "$what" "$@"
  if [ -s "$work/report" ]; then
    cat "$work/report" >&2
    fail "$what"
  fi
}

echo "== package: lintian, AppStream, desktop entry, manual page"
# Every error and every warning fails; what the package means is overridden, with the reason,
# in packaging/debian/lintian-overrides. (Run as root, lintian says so on every run.)
checked "lintian reports errors or warnings" lintian --fail-on error,warning "$deb"
if grep -Ev '^running with root privileges is not recommended!$' "$work/report"; then
  fail "lintian reports errors or warnings"
fi
# The metainfo file, and its launchable desktop entry in the same tree.
checked "the AppStream metadata does not validate" appstreamcli validate-tree --no-net "$work/root"
quiet_or_fail "the desktop entry does not validate" \
  desktop-file-validate "$work/root/usr/share/applications/tavik-et.desktop"
# The page as man formats it, with groff's warnings.
quiet_or_fail "the manual page has formatting warnings" bash -c \
  'LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" >/dev/null' _ \
  "$work/root$manual"
checked "the manual page has no NAME section that whatis can read" lexgrog "$work/root$manual"

# The package's version in the changelog and in the AppStream releases.
version="$(dpkg-deb -f "$deb" Version)"
upstream="${version%-*}"
changelog_version="$(zcat "$work/root/usr/share/doc/tavik-et/changelog.Debian.gz" |
  dpkg-parsechangelog -l - -S Version)"
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is $changelog_version, the package $version"
release="$(grep -o '<release version="[^"]*"' "$work/root$metainfo" | head -n1 | cut -d'"' -f2)"
[ "$release" = "$upstream" ] ||
  fail "the AppStream metadata's newest release is $release, the program $upstream"

echo "== package: command line"
# Answered without a display: no window is opened.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home")
mkdir -p "$work/home"
answer="$("${nodisplay[@]}" "$program" --version)" || fail "tavik-et --version failed"
[ "$answer" = "tavik-et $upstream" ] || fail "tavik-et --version says \"$answer\""
"${nodisplay[@]}" "$program" --help >"$work/help" || fail "tavik-et --help failed"
# Every option of the help in the manual page (where a dash is written "\-").
options="$(grep -oE -- '--[a-z][a-z-]*' "$work/help" | sort -u)"
[ -n "$options" ] || fail "tavik-et --help lists no option"
for option in $options; do
  zcat "$work/root$manual" | grep -qF -- "${option//-/\\-}" ||
    fail "the manual page does not describe $option"
done
status=0
"${nodisplay[@]}" "$program" --no-such-option >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ended tavik-et with $status, not 2"

echo "== package: libraries"
if ldd "$program" | grep 'not found'; then
  fail "the program links libraries that are not installed"
fi

echo "== package: first start"
# A first start in an empty home: the window's first frame ends the program with 0. The
# dynamic loader lists every object loaded on the way, plugins and QML modules included, and
# the QML engine every module folder (qmldir) it reads.
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
status=0
timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME \
  HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  QML_IMPORT_TRACE=1 LD_DEBUG=libs,files LD_DEBUG_OUTPUT="$work/loaded" \
  "$program" --exit-after-first-frame >"$work/out.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/out.log" >&2
  fail "the unpacked program did not open its window (exit status $status)"
fi
echo "the unpacked program drew its first frame and ended with 0"

echo "== package: every loaded object comes with the dependencies"
# The packages of what the program loaded: the loader names a library it found by its soname
# with the last path it tried and a plugin opened by path with that path; the QML engine's
# import trace names the qmldir of every module it read.
loaded="$(
  {
    awk '
      /trying file=/ { tried = $0; sub(/.*trying file=/, "", tried); next }
      /generating link map/ {
        name = $0; sub(/.*file=/, "", name); sub(/ \[[0-9]+\];.*/, "", name)
        print (name ~ /\//) ? name : tried
      }' "$work"/loaded.*
    # (The window's own module is in the resources, at a path no file has.)
    grep -o '/[^" ]*/qmldir' "$work/out.log" | while read -r qmldir; do
      if [ -f "$qmldir" ]; then echo "$qmldir"; fi
    done
  } | sort -u
)"
[ -n "$loaded" ] || fail "the loader listed no object"
owners=""
while read -r object; do
  real="$(readlink -f "$object")"
  owner=""
  for candidate in "$real" "$object" "${real#/usr}" "/usr$real"; do
    owner="$(dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1)" && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no installed package holds $object"
  owners+="$owner"$'\n'
done <<<"$loaded"
owners="$(sort -u <<<"$owners" | sed '/^$/d')"

# ... must be among the packages that Depends brings in, following the installed packages'
# Depends and Pre-Depends (and what they provide) to the end.
# (Fields apart by ";", which no relation field holds: read would merge empty fields apart by
# tabs.)
dpkg-query -W -f='${db:Status-Abbrev};${Package};${Provides};${Depends}, ${Pre-Depends}\n' \
  >"$work/installed"
declare -A provided_by=()
declare -A deps_of=()
while IFS=';' read -r state package provides deps; do
  [ "$state" = "ii " ] || continue
  deps_of[$package]="$deps"
  provided_by[$package]+=" $package"
  if [ -n "$provides" ]; then
    for name in $(dep_names "$provides"); do
      provided_by[$name]+=" $package"
    done
  fi
done <"$work/installed"
declare -A reached=()
queue=($declared)
while [ ${#queue[@]} -gt 0 ]; do
  name="${queue[0]}"
  queue=("${queue[@]:1}")
  for package in ${provided_by[$name]:-}; do
    if [ -z "${reached[$package]:-}" ]; then
      reached[$package]=1
      queue+=($(dep_names "${deps_of[$package]:-}"))
    fi
  done
done
missing=""
for owner in $owners; do
  [ -n "${reached[$owner]:-}" ] || missing+=" $owner"
done
[ -z "$missing" ] || fail "loaded at run time but not brought in by Depends:$missing"
echo "$(wc -l <<<"$loaded") objects from $(wc -l <<<"$owners") packages, all brought in by Depends"
echo "package: ok"
