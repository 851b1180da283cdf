#!/usr/bin/env bash
# Checks what the editor installs and its Debian package:
#  1. `cmake --install` into a scratch DESTDIR: the program, the desktop entry, every icon
#     size and the metainfo are there and refer to each other; desktop-file-validate and
#     `appstreamcli validate --no-net` accept the entry and the metainfo;
#  2. `cpack -G DEB`: the package's fields, its computed dependencies and its file list;
#  3. `dpkg -x` into a scratch root: the installed program carries its version record and no
#     path into the build folder, and starts on an X server until its main window shows, with
#     the version in its title and the window class that ties it to the desktop entry.
# Usage: check_package.sh BUILD_DIR APP_ID EXECUTABLE VERSION "ICON SIZES"
# Needs an X server only for step 3, which it starts itself with xvfb-run.
set -euo pipefail

build=$1 app_id=$2 exe=$3 version=$4 sizes=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

for tool in cmake cpack desktop-file-validate appstreamcli dpkg-deb dpkg readelf file xvfb-run xdotool xprop timeout; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexa-package-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The files a package must hold, relative to the root, for both the DESTDIR and the .deb.
expected=(
  "usr/bin/$exe"
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
)
for size in $sizes; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done

step "install into a DESTDIR"
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install failed"; }
for f in "${expected[@]}"; do [ -f "$stage/$f" ] || fail "not installed: /$f"; done
[ -x "$stage/usr/bin/$exe" ] || fail "/usr/bin/$exe is not executable"

for size in $sizes; do
  png=$stage/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png is not a $size x $size PNG: $(file -b "$png")"
done

desktop=$stage/usr/share/applications/$app_id.desktop
metainfo=$stage/usr/share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $app_id.metainfo.xml"

entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Vexa Hex Editor" ] || fail "desktop entry Name is '$(entry Name)'"
[ "$(entry Exec)" = "$exe" ] || fail "desktop entry Exec is '$(entry Exec)', the program is $exe"
[ "$(entry Icon)" = "$app_id" ] || fail "desktop entry Icon is '$(entry Icon)', the icons are named $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

step "build the Debian package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$scratch/pkg/${exe}_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { cat "$scratch/cpack.log"; fail "cpack made no $(basename "$deb")"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$exe" ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)'"
[ "$(field Section)" = "editors" ] || fail "package section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "the package names no maintainer"
[ -n "$(field Description)" ] || fail "the package has no description"
# dpkg-shlibdeps computed the dependencies from the program's libraries.
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
  field Depends | grep -q "\b$lib\b" || fail "the package does not depend on $lib: $(field Depends)"
done

dpkg-deb -c "$deb" >"$scratch/contents"
for f in "${expected[@]}"; do
  grep -q " \./$f\$" "$scratch/contents" || { cat "$scratch/contents"; fail "the package lacks /$f"; }
done

step "unpack the package and start the program"
root=$scratch/root
dpkg -x "$deb" "$root"
program=$root/usr/bin/$exe
file -b "$program" | grep -q ", stripped" || fail "the packaged program is not stripped"
readelf -x .vexa_version "$program" | grep -q "VEXAVER" || fail "the packaged program lost its version record"
if readelf -d "$program" | grep -Eq "RPATH|RUNPATH"; then fail "the packaged program carries a library path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"; fi

# In a folder of its own, so that the file browser lists nothing of ours.
mkdir "$scratch/home"
cat >"$scratch/start.sh" <<'EOF'
set -u
program=$1
wmclass=$3
version=$4
cd "$2"
"$program" >"$2/program.log" 2>&1 &
pid=$!
# The main window maps with the title its caption bar shows: the name and the version.
window=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Vexa HEX Editor v[0-9]' | head -n 1)
status=0
if [ -z "$window" ]; then
  echo "no window titled 'Vexa HEX Editor v…' appeared" >&2
  status=1
elif ! kill -0 "$pid" 2>/dev/null; then
  echo "the program ended after showing its window" >&2
  status=1
elif [ "$(xdotool getwindowname "$window")" != "Vexa HEX Editor v$version" ]; then
  # The version comes from the record in the program file, which stripping must keep.
  echo "the window is titled '$(xdotool getwindowname "$window")', not 'Vexa HEX Editor v$version'" >&2
  status=1
elif ! xprop -id "$window" WM_CLASS | grep -q "\"$wmclass\""; then
  # The desktop finds the entry (and so the icon) of a window by this class.
  echo "the window's class is not the desktop entry's StartupWMClass $wmclass: $(xprop -id "$window" WM_CLASS)" >&2
  status=1
else
  echo "window $window is up"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
EOF
env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$scratch/start.sh" "$program" "$scratch/home" "$(entry StartupWMClass)" "$version" ||
  { cat "$scratch/home/program.log" >&2; fail "starting the installed $exe failed (see above)"; }

echo "package checks passed: $(basename "$deb")"
