#!/usr/bin/env bash
# Builds the Debian package from this build tree and checks what a user would get from it: the
# files and links, the dependencies, a valid desktop entry, and programs that run from it.
#
#   CheckPackage.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/kalvento_*.deb)
contents=$(dpkg-deb -c "$deb")
fields=$(dpkg-deb -f "$deb")

for file in usr/lib/kalvento/kalvento usr/lib/kalvento/kalvento-cli usr/lib/kalvento/kalvento.txt \
            usr/share/applications/kalvento.desktop usr/share/icons/hicolor/scalable/apps/kalvento.svg \
            usr/share/icons/hicolor/32x32/apps/kalvento.png usr/share/icons/hicolor/256x256/apps/kalvento.png; do
    grep -q " \./$file\$" <<<"$contents" || fail "$file is not in the package"
done
grep -q ' \./usr/bin/kalvento -> \.\./lib/kalvento/kalvento$' <<<"$contents" || fail "bin/kalvento link"
grep -q ' \./usr/bin/kalvento-cli -> \.\./lib/kalvento/kalvento-cli$' <<<"$contents" || fail "bin/kalvento-cli link"

grep -q '^Package: kalvento$' <<<"$fields" || fail "package name"
grep -q '^Version: 1\.22$' <<<"$fields" || fail "version"
depends=$(sed -n 's/^Depends: //p' <<<"$fields")
for dependency in libqt6widgets6 libcanberra0 qt6-qpa-plugins fonts-ipafont-gothic \
                  qt6-translations-l10n sound-theme-freedesktop xdg-utils; do
    grep -q "\b$dependency\b" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/kalvento.desktop" || fail "desktop entry"
grep -q '^Exec=kalvento %f$' "$work/root/usr/share/applications/kalvento.desktop" || fail "Exec line"
grep -q '^MimeType=text/plain;$' "$work/root/usr/share/applications/kalvento.desktop" || fail "MimeType"
grep -q '^Name\[ja\]=\|^GenericName\[ja\]=' "$work/root/usr/share/applications/kalvento.desktop" || fail "Japanese name"
cmp -s "$work/root/usr/lib/kalvento/kalvento.txt" "$source/app/kalvento.txt" || fail "help file"

# The links lead to programs that run, and the CLI converts through them.
version=$("$work/root/usr/bin/kalvento-cli" --version) || fail "kalvento-cli does not run"
[ "$version" = "kalvento-cli (KALVENTO) 1.22" ] || fail "kalvento-cli says '$version'"
printf 'a\nb' > "$work/in.txt"
"$work/root/usr/bin/kalvento-cli" --to mac "$work/in.txt" "$work/out.txt" 2>/dev/null
[ "$(od -An -c "$work/out.txt" | tr -d ' ')" = 'a\rb' ] || fail "conversion through the package"
echo "package ok: $(basename "$deb")"
