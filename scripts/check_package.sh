#!/usr/bin/env bash
# Builds the Debian package of moruvex2 in its own build folder and checks it:
# the file name, the control fields, that it holds both programs, the desktop
# entry, every icon size, the user document and the samples, that the desktop
# entry passes desktop-file-validate, and that the packaged moruvex2-cli runs.
#
#   scripts/check_package.sh [--install SHOT.png]
#
# BUILD_DIR (default build-pkg) is the build folder. With --install the package
# is also installed with apt, moruvex2 is started from its installed desktop
# entry under Xvfb, a screenshot of the screen is written to SHOT.png, and the
# package is removed again (unless it was installed before). That changes the
# machine, needs root and is not part of ./check.
# Exits non-zero when anything is missing or wrong.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

shot=
if [ "${1:-}" = "--install" ]; then
  shot=${2:?--install needs the name of the screenshot file}
  case $shot in /*) ;; *) shot=$root/$shot ;; esac
fi

build=${BUILD_DIR:-build-pkg}
version=$(cmake -S . -B "$build" >/dev/null && sed -n 's/.*kVersionText = "\(.*\)";$/\1/p' "$build/generated/mrv_version.h")
arch=$(dpkg --print-architecture)
deb=$build/moruvex2_${version}_${arch}.deb

echo "== building the package in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMRV_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target moruvex2 moruvex2-cli
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)

failures=0
miss() {
  echo "MISSING: $*" >&2
  failures=$((failures + 1))
}

if [ ! -f "$deb" ]; then
  echo "MISSING: the package $deb; the build folder holds:" >&2
  ls "$build"/*.deb >&2 2>/dev/null || true
  exit 1
fi
echo "== checking $deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = moruvex2 ] || miss "Package: moruvex2 (is '$(field Package)')"
[ "$(field Version)" = "$version" ] || miss "Version: $version (is '$(field Version)')"
[ "$(field Architecture)" = "$arch" ] || miss "Architecture: $arch (is '$(field Architecture)')"
depends=$(field Depends)
# The package names of Depends, one a line, without their versions.
depends_names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for pkg in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
           fonts-ipafont-gothic; do
  grep -Fxq "$pkg" <<<"$depends_names" || miss "dependency $pkg (Depends: $depends)"
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
expected=(
  ./usr/bin/moruvex2
  ./usr/bin/moruvex2-cli
  ./usr/share/applications/moruvex2.desktop
  ./usr/share/doc/moruvex2/moruvex2.txt
  ./usr/share/doc/moruvex2/README.md
)
for sample in samples/*.txt; do
  expected+=("./usr/share/doc/moruvex2/$sample")
done
for icon in resources/hicolor/*/apps/moruvex2.png; do
  expected+=("./usr/share/icons/hicolor/${icon#resources/hicolor/}")
done
for path in "${expected[@]}"; do
  grep -Fxq "$path" <<<"$contents" || miss "$path in the package"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb --extract "$deb" "$tmp/root"

entry=$tmp/root/usr/share/applications/moruvex2.desktop
if [ -f "$entry" ]; then
  validation=$(desktop-file-validate "$entry" 2>&1) || miss "a valid desktop entry: $validation"
  for line in 'Type=Application' 'Exec=moruvex2' 'Icon=moruvex2' 'Name=moruvex2' \
              'Terminal=false'; do
    grep -Fxq "$line" "$entry" || miss "'$line' in the desktop entry"
  done
  for key in 'Name\[ja\]' 'Comment' 'Comment\[ja\]' 'Categories'; do
    grep -Eq "^$key=." "$entry" || miss "${key//\\/} in the desktop entry"
  done
fi

# The packaged (stripped) command-line program decodes the packaged sample.
cli=$tmp/root/usr/bin/moruvex2-cli
if [ -x "$cli" ]; then
  if ! "$cli" report "$tmp/root/usr/share/doc/moruvex2/samples/sample0.txt" >"$tmp/report.txt" \
       2>"$tmp/report.err" || [ ! -s "$tmp/report.txt" ]; then
    miss "a working moruvex2-cli: $(cat "$tmp/report.err")"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "== the package has $failures fault(s)" >&2
  exit 1
fi
echo "== the package is complete: $(dpkg-deb --contents "$deb" | grep -vc '/$') files"

[ -n "$shot" ] || exit 0

echo "== installing $deb with apt"
was_installed=no
dpkg-query -W -f='${Status}' moruvex2 2>/dev/null | grep -q 'install ok installed' && was_installed=yes
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$root/$deb"
remove() {
  if [ "$was_installed" = no ]; then
    echo "== removing moruvex2 again"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq moruvex2
  fi
  rm -rf "$tmp"
}
trap remove EXIT

installed=/usr/share/applications/moruvex2.desktop
[ -f "$installed" ] || { echo "MISSING: $installed after installing" >&2; exit 1; }
command=$(sed -n 's/^Exec=//p' "$installed" | head -n 1)
echo "== starting '$command' from $installed under Xvfb"
# The entry's Exec line, run as a desktop would run it: from the home folder,
# with nothing but the installed program on the path.
HOME_DIR=$tmp/home
mkdir -p "$HOME_DIR"
xvfb-run -a -s "-screen 0 1280x1024x24" env -u QT_QPA_PLATFORM HOME="$HOME_DIR" \
  PATH=/usr/bin:/bin bash -c '
    cd "$HOME"
    '"$command"' >"$HOME/out.txt" 2>&1 &
    pid=$!
    for _ in $(seq 50); do
      xdotool search --name "FO-29" >/dev/null 2>&1 && break
      sleep 0.2
    done
    sleep 1
    import -window root "$1"
    if kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true
    else echo "moruvex2 ended by itself:" >&2; cat "$HOME/out.txt" >&2; exit 1
    fi' bash "$shot"
echo "== screenshot: $shot"
