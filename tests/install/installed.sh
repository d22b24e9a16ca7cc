#!/usr/bin/env bash
# Installs the build into a temporary prefix, makes the prefix read-only and
# runs the installed programs from there with a fresh user: grix-cli fills the
# user's data folder from the shipped set, checks and compiles the demo, and
# the editor starts and draws the demo without writing desktop files. The
# installed tree must come out unchanged (root ignores the read-only bits, so
# this is checked by content as well). An upgraded copy of the prefix then
# refreshes the user's unchanged copies and keeps a changed one.
# Usage: installed.sh BUILD_DIR    (cmake --install into the prefix)
#        installed.sh PACKAGE.deb  (unpacked with dpkg -x, never installed)
set -euo pipefail
source=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ $source == *.deb ]]; then
  dpkg-deb --field "$source" Depends
  dpkg -x "$source" "$tmp/root"
  prefix=$tmp/root/usr
else
  prefix=$tmp/prefix
  cmake --install "$source" --prefix "$prefix" >/dev/null
fi
for f in bin/grix-cli bin/grix-panelsim share/grix/screen.lib share/grix/GRIX.slm share/grix/demo.grix \
  share/grix/download.ini share/applications/org.grix.Grix.desktop share/metainfo/org.grix.Grix.metainfo.xml \
  share/mime/packages/grix.xml share/icons/hicolor/scalable/apps/grix.svg share/icons/hicolor/48x48/apps/grix.png \
  share/man/man1/grix.1.gz share/man/man1/grix-cli.1.gz share/man/man1/grix-panelsim.1.gz; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# A package always carries the manual; a build only when it could make it.
if [[ $source == *.deb ]] || [ -f "$source/bin/manual/index.html" ]; then
  [ -f "$prefix/share/doc/grix/manual/index.html" ] || fail "manual not installed"
  # The doc-base file names the manual where this installation puts it
  # (under /usr for the package, whatever prefix its build was configured with).
  installed_prefix=$prefix
  [[ $source == *.deb ]] && installed_prefix=${prefix#"$tmp/root"}
  grep -qxF "Index: $installed_prefix/share/doc/grix/manual/index.html" "$prefix/share/doc-base/grix" ||
    fail "doc-base names another manual: $(grep '^Index:' "$prefix/share/doc-base/grix")"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/org.grix.Grix.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.grix.Grix.metainfo.xml" >/dev/null ||
    fail "AppStream metadata: $(appstreamcli validate --no-net "$prefix/share/metainfo/org.grix.Grix.metainfo.xml")"
fi
chmod -R a-w "$prefix"
snapshot() { (cd "$prefix" && find . -printf '%p %s %m %T@\n' | sort | sha256sum); }
before=$(snapshot)

export HOME=$tmp/home XDG_DATA_HOME=$tmp/data
unset GRIX_HOME
mkdir -p "$HOME"
data=$XDG_DATA_HOME/grix

info=$("$prefix/bin/grix-cli" info) || fail "grix-cli info: $info"
grep -qxF "program directory: $data/" <<<"$info" || fail "program directory: $info"
grep -qxF "chosen by: user data folder" <<<"$info" || fail "source: $info"
grep -qxF "shipped files: $prefix/share/grix/" <<<"$info" || fail "shipped: $info"
for f in screen.lib device.lib style.lib lamp.lib funckey.lib user.lib GRIX.slm demo.grix download.ini; do
  cmp -s "$prefix/share/grix/$f" "$data/$f" || fail "not copied: $f"
done

"$prefix/bin/grix-cli" check "$data/demo.grix" >/dev/null || fail "check of the demo"
"$prefix/bin/grix-cli" compile "$data/demo.grix" -o "$tmp/demo.bin" >/dev/null || fail "compile of the demo"
[ -s "$tmp/demo.bin" ] && [ -s "$data/download.dx" ] || fail "no image or listing"

# GRIX_HOME still overrides, and an overridden folder is not filled.
mkdir "$tmp/own"
if GRIX_HOME=$tmp/own "$prefix/bin/grix-cli" info >"$tmp/own.txt" 2>&1; then fail "empty GRIX_HOME accepted"; fi
grep -qxF "chosen by: GRIX_HOME" "$tmp/own.txt" || fail "GRIX_HOME: $(cat "$tmp/own.txt")"

if [ -x "$prefix/bin/grix" ]; then
  QT_QPA_PLATFORM=${GRIX_INSTALL_TEST_QPA:-offscreen} timeout 60 \
    "$prefix/bin/grix" --screenshot "$tmp/editor.png" "$data/demo.grix" || fail "editor did not start"
  [ -s "$tmp/editor.png" ] || fail "no editor picture"
  for d in applications mime icons; do
    [ ! -e "$XDG_DATA_HOME/$d" ] || fail "the installed editor wrote $XDG_DATA_HOME/$d"
  done
fi

# An upgrade: a copy of the prefix whose shipped demo and download.ini
# changed. The untouched copy of the demo follows; the download.ini the user
# edited stays, and grix-cli says so once, on standard error.
printf "; the user's port map\n" >>"$data/download.ini"
mine=$(cat "$data/download.ini")
next=$tmp/next
cp -a "$prefix" "$next"
chmod -R u+w "$next"
printf '\0' >>"$next/share/grix/demo.grix"
printf '; version 2\n' >>"$next/share/grix/download.ini"
"$next/bin/grix-cli" info >/dev/null 2>"$tmp/upgrade.txt" || fail "grix-cli info after the upgrade: $(cat "$tmp/upgrade.txt")"
cmp -s "$next/share/grix/demo.grix" "$data/demo.grix" || fail "unchanged demo not refreshed"
[ "$(cat "$data/download.ini")" = "$mine" ] || fail "the user's download.ini replaced"
grep -q 'download.ini' "$tmp/upgrade.txt" || fail "kept file not named: $(cat "$tmp/upgrade.txt")"
! grep -q 'demo.grix' "$tmp/upgrade.txt" || fail "refreshed file named as kept: $(cat "$tmp/upgrade.txt")"
"$next/bin/grix-cli" info >/dev/null 2>"$tmp/again.txt" || fail "grix-cli info again"
[ ! -s "$tmp/again.txt" ] || fail "told twice: $(cat "$tmp/again.txt")"

[ "$(snapshot)" = "$before" ] || fail "the installed tree changed"
echo "installed programs ran from a read-only prefix"
