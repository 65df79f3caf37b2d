#!/usr/bin/env bash
# Builds the Debian package of moruvex2 in its own build folder and checks it:
# the file name and the control fields; that it holds both programs, the
# desktop entry, the AppStream entry, every icon size, the man pages, the bash
# completion, the copyright file, the changelog, the user document and the
# samples; that the package depends on what its programs and modules link;
# that desktop-file-validate, appstreamcli and man accept the desktop
# entry, the AppStream entry and the man pages; that --help and the man page
# agree; that the completion completes; that the packaged moruvex2-cli runs
# and loads its modules; and that lintian has nothing to say.
#
#   scripts/check_package.sh [--install SHOT.png]
#
# BUILD_DIR (default build-pkg) is the build folder; it is built with Debian's
# compiler flags (dpkg-buildflags). With --install the package is also
# installed with apt, moruvex2 is started from its installed desktop entry
# under Xvfb, a screenshot of the screen is written to SHOT.png, and the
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
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
arch=$(dpkg --print-architecture)

echo "== building the package in $build"
# Debian's hardening flags (stack protector, fortified functions, read-only
# relocations), as a package built by debhelper would get them.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMRV_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target moruvex2 moruvex2-listen moruvex2-output moruvex2-plot moruvex2-cli mrv_compressed_docs
# The version is the one the built program reports.
version=$("$build/cli/moruvex2-cli" --version | awk '{print $2}')
deb=$build/moruvex2_${version}_${arch}.deb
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
# The modules' libraries count as the programs' do: they are loaded later,
# not less surely.
for pkg in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
           libsndfile1 libliquid1 libsqlite3-0 fonts-ipafont-gothic qt6-translations-l10n; do
  grep -Fxq "$pkg" <<<"$depends_names" || miss "dependency $pkg (Depends: $depends)"
done

doc=./usr/share/doc/moruvex2
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
expected=(
  ./usr/bin/moruvex2
  ./usr/bin/moruvex2-cli
  ./usr/lib/moruvex2/modules/moruvex2-listen.so
  ./usr/lib/moruvex2/modules/moruvex2-output.so
  ./usr/lib/moruvex2/modules/moruvex2-plot.so
  ./usr/lib/moruvex2/modules/moruvex2-recording-time.so
  ./usr/share/applications/moruvex2.desktop
  ./usr/share/metainfo/io.github.moruvex2.metainfo.xml
  ./usr/share/man/man1/moruvex2.1.gz
  ./usr/share/man/man1/moruvex2-cli.1.gz
  ./usr/share/bash-completion/completions/moruvex2-cli
  $doc/copyright
  $doc/changelog.gz
  $doc/moruvex2.txt
  $doc/README.md
)
for sample in samples/*.txt; do
  expected+=("$doc/$sample")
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
files=$tmp/root/usr/share

# The desktop entry: valid, started with the file to open, and declaring the
# telemetry text and recording types that the file manager offers it for.
entry=$files/applications/moruvex2.desktop
entry_types=
if [ -f "$entry" ]; then
  # Its hints too: an entry that desktop-file-validate has a word about is not left so.
  validation=$(desktop-file-validate "$entry" 2>&1) && [ -z "$validation" ] ||
    miss "a desktop entry desktop-file-validate accepts without a word: $validation"
  for line in 'Type=Application' 'Exec=moruvex2 %f' 'Icon=moruvex2' 'Name=moruvex2' \
              'Terminal=false'; do
    grep -Fxq "$line" "$entry" || miss "'$line' in the desktop entry"
  done
  for key in 'Name\[ja\]' 'Comment' 'Comment\[ja\]' 'Categories' 'MimeType'; do
    grep -Eq "^$key=." "$entry" || miss "${key//\\/} in the desktop entry"
  done
  entry_types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort)
  for type in text/plain audio/x-wav audio/wav audio/vnd.wave audio/flac audio/x-flac \
              audio/ogg audio/x-vorbis+ogg; do
    grep -Fxq "$type" <<<"$entry_types" || miss "MIME type $type in the desktop entry"
  done
fi

# The AppStream entry: valid, and naming what the package holds: the desktop
# entry it launches, the two programs, the desktop entry's MIME types, and
# screenshots that are in docs/screenshots.
metainfo=$files/metainfo/io.github.moruvex2.metainfo.xml
if [ -f "$metainfo" ]; then
  validation=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
    miss "a valid AppStream entry: $validation"
  tag() { sed -n "s:.*<$1[^>]*>\\([^<]*\\)</$1>.*:\\1:p" "$metainfo"; }
  for launchable in $(tag launchable); do
    [ -f "$files/applications/$launchable" ] || miss "$launchable, launched by the AppStream entry"
  done
  for binary in $(tag binary); do
    [ -x "$tmp/root/usr/bin/$binary" ] || miss "usr/bin/$binary, provided by the AppStream entry"
  done
  [ "$(tag mediatype | sort)" = "$entry_types" ] ||
    miss "the same MIME types in the AppStream entry as in the desktop entry"
  for image in $(tag image); do
    [ -f "docs/screenshots/${image##*/}" ] || miss "docs/screenshots/${image##*/} (AppStream screenshot)"
  done
  grep -q '<content_rating type="oars-1.1"' "$metainfo" || miss "an OARS content rating"
  grep -q "<release version=\"$version\"" "$metainfo" || miss "release $version in the AppStream entry"
  for lang in summary 'p'; do
    grep -q "<$lang xml:lang=\"ja\">" "$metainfo" || miss "a Japanese <$lang> in the AppStream entry"
  done
fi

# The man pages render without a warning of man or groff.
for page in "$files"/man/man1/moruvex2.1.gz "$files"/man/man1/moruvex2-cli.1.gz; do
  [ -f "$page" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || miss "a man page ${page##*/} without warnings: $warnings"
  LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -q '^EXIT STATUS' ||
    miss "an EXIT STATUS section in ${page##*/}"
done

cli=$tmp/root/usr/bin/moruvex2-cli
if [ -x "$cli" ]; then
  # The packaged (stripped) command-line program decodes the packaged sample.
  if ! "$cli" report "$tmp/root/${doc#./}/samples/sample0.txt" >"$tmp/report.txt" \
       2>"$tmp/report.err" || [ ! -s "$tmp/report.txt" ]; then
    miss "a working moruvex2-cli: $(cat "$tmp/report.err")"
  fi
  # Its modules load from lib/moruvex2/modules beside its bin/: the pictures
  # and the Shift_JIS text of the packaged sample.
  sample1=$tmp/root/${doc#./}/samples/sample1.txt
  if ! "$cli" plot "$sample1" 4 -o "$tmp/plot.bmp" 2>"$tmp/plot.err" || [ ! -s "$tmp/plot.bmp" ]; then
    miss "a packaged picture module that moruvex2-cli plot loads: $(cat "$tmp/plot.err")"
  fi
  if ! "$cli" report --sjis "$sample1" >"$tmp/sjis.txt" 2>"$tmp/sjis.err" || [ ! -s "$tmp/sjis.txt" ]; then
    miss "a packaged output module that moruvex2-cli report --sjis loads: $(cat "$tmp/sjis.err")"
  fi
  # The listening module reads a recording: a second of silence (8 kHz, 16-bit
  # mono WAV) holds no beacon, which only a loaded module can tell.
  { printf 'RIFF\xa4\x3e\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00'
    printf '\x80\x3e\x00\x00\x02\x00\x10\x00data\x80\x3e\x00\x00'
    head -c 16000 /dev/zero; } >"$tmp/quiet.wav"
  "$cli" listen "$tmp/quiet.wav" >/dev/null 2>"$tmp/listen.err" || true
  grep -q 'no beacon frames found' "$tmp/listen.err" ||
    miss "a packaged listening module that moruvex2-cli listen loads: $(cat "$tmp/listen.err")"
  agreement=$(tests/cli/help_man_test.sh "$cli" "$files/man/man1/moruvex2-cli.1.gz" 2>&1) ||
    miss "--help and the man page in agreement: $agreement"
  zcat "$tmp/root/${doc#./}/changelog.gz" >"$tmp/changelog"
  changelog_version=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)
  [ "$changelog_version" = "$version" ] ||
    miss "the changelog's latest entry for $version (it is for $changelog_version)"
fi

# The completion completes commands, options, items and files.
completion=$files/bash-completion/completions/moruvex2-cli
if [ -f "$completion" ] && [ -f /usr/share/bash-completion/bash_completion ]; then
  complete_line() { # the completions of the words given, the last one being typed
    (cd "$tmp" && bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _moruvex2_cli moruvex2-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}"' bash "$completion" "$@" | sort | tr '\n' ' ')
  }
  touch "$tmp/pass.txt"
  while IFS='|' read -r words expected; do
    # shellcheck disable=SC2086
    got=$(complete_line moruvex2-cli $words)
    [ "$got" = "$expected" ] || miss "completion of '$words': '$expected' (got '$got')"
  done <<'TABLE'
b|bars 
bars pass.txt 1|1 10 11 12 
report --s|--sjis 
report pa|pass.txt 
plot pass.txt 4 -o pa|pass.txt 
listen pass.txt --o|--output= 
TABLE
fi

# lintian, with its notice about running as root left out: nothing else.
lint=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges is not recommended!$' || true)
if [ -n "$lint" ]; then
  miss "a package lintian accepts silently; lintian says:"
  echo "$lint" >&2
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
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$root/$deb"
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
# The entry's Exec line without its field codes (%f: no file here).
command=$(sed -n 's/^Exec=//p' "$installed" | head -n 1 | sed 's/ *%[fFuU]//g')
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
