#!/usr/bin/env bash
# Builds the two Debian packages from this build tree and checks what a user would get from
# them: the files and links of each, kalvento-cli with nothing of the window's stack, the
# dependencies, what lintian says, valid metadata and manual pages, programs that run from them,
# and a desktop whose text/plain default stays as it was.
#
#   CheckPackage.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
cli_deb=$work/out/kalvento-cli_${version}_amd64.deb
deb=$work/out/kalvento_${version}_amd64.deb
[ -f "$cli_deb" ] && [ -f "$deb" ] || fail "packages made: $(ls "$work/out")"

# What a package holds: every file of the list; nothing of the other package.
check_contents() {  # package, files..., then links after --
    local package=$1 contents
    shift
    contents=$(dpkg-deb -c "$package")
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        grep -q " \./$1\$" <<<"$contents" || fail "$1 is not in $(basename "$package")"
        shift
    done
    shift
    for link in "$@"; do
        grep -q " \./$link\$" <<<"$contents" || fail "no link $link in $(basename "$package")"
    done
}
check_contents "$cli_deb" usr/lib/kalvento/kalvento-cli \
    usr/share/doc/kalvento-cli/changelog.gz usr/share/doc/kalvento-cli/copyright \
    usr/share/man/man1/kalvento-cli.1.gz usr/share/man/ja/man1/kalvento-cli.1.gz \
    usr/share/bash-completion/completions/kalvento-cli usr/share/zsh/vendor-completions/_kalvento-cli \
    usr/share/locale/ja/LC_MESSAGES/kalvento-cli.mo \
    -- 'usr/bin/kalvento-cli -> \.\./lib/kalvento/kalvento-cli'
check_contents "$deb" usr/lib/kalvento/kalvento usr/share/kalvento/kalvento.txt \
    usr/share/applications/kalvento.desktop usr/share/metainfo/org.example.kalvento.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/kalvento.svg \
    usr/share/icons/hicolor/32x32/apps/kalvento.png usr/share/icons/hicolor/256x256/apps/kalvento.png \
    usr/share/doc/kalvento/changelog.gz usr/share/doc/kalvento/copyright \
    usr/share/man/man1/kalvento.1.gz usr/share/man/ja/man1/kalvento.1.gz \
    -- 'usr/bin/kalvento -> \.\./lib/kalvento/kalvento' \
    'usr/lib/kalvento/kalvento.txt -> \.\./\.\./share/kalvento/kalvento.txt'
! dpkg-deb -c "$deb" | grep -q 'kalvento-cli' || fail "the window's package holds kalvento-cli's files"

# kalvento-cli stands alone: the C and C++ libraries and editorconfig's (--rules reads
# .editorconfig through it), nothing of the window's stack.
cli_fields=$(dpkg-deb -f "$cli_deb")
grep -q '^Package: kalvento-cli$' <<<"$cli_fields" || fail "kalvento-cli package name"
cli_depends=$(sed -n 's/^Depends: //p' <<<"$cli_fields")
for dependency in $(tr ',' '\n' <<<"$cli_depends" | sed -E 's/^ *([^ ]+).*/\1/'); do
    case $dependency in
        libc6 | libgcc-s1 | libstdc++6 | libeditorconfig0) ;;
        *) fail "kalvento-cli depends on $dependency: $cli_depends" ;;
    esac
done
! grep -q '^Recommends:' <<<"$cli_fields" || fail "kalvento-cli recommends what it never uses"
# Any architecture's packages may call it, as dos2unix and nkf are.
grep -qx 'Multi-Arch: foreign' <<<"$cli_fields" || fail "kalvento-cli is not Multi-Arch: foreign"

fields=$(dpkg-deb -f "$deb")
grep -q '^Package: kalvento$' <<<"$fields" || fail "package name"
for package_fields in "$cli_fields" "$fields"; do
    grep -qx "Version: $version" <<<"$package_fields" || fail "version"
    grep -q '^Homepage: https://' <<<"$package_fields" || fail "no Homepage"
done
depends=$(sed -n 's/^Depends: //p' <<<"$fields")
for dependency in "kalvento-cli (= $version)" libqt6widgets6 libcanberra0 qt6-qpa-plugins \
                  'fonts-ipafont-gothic | fonts-japanese-gothic'; do
    grep -qF "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done
recommends=$(sed -n 's/^Recommends: //p' <<<"$fields")
for recommended in qt6-translations-l10n sound-theme-freedesktop; do
    grep -q "\b$recommended\b" <<<"$recommends" || fail "Recommends lacks $recommended: $recommends"
done

# Lintian, as pedantic as it gets: no error, no warning, no pedantic tag, and only the one
# information tag that the help file earns by being read by the program from share/.
for package in "$cli_deb" "$deb"; do
    tags=$(lintian -I --pedantic --tag-display-limit 0 "$package" 2>/dev/null) || true
    unexpected=$(grep -v '^I: kalvento: package-contains-documentation-outside-usr-share-doc \[usr/share/kalvento/kalvento.txt\]$' <<<"$tags" | grep -v '^$' || true)
    [ -z "$unexpected" ] || fail "lintian says of $(basename "$package"):"$'\n'"$unexpected"
done

dpkg-deb -x "$cli_deb" "$work/cli-root"
! ldd "$work/cli-root/usr/lib/kalvento/kalvento-cli" | grep -qi 'qt\|canberra' \
    || fail "kalvento-cli links the window's libraries"
dpkg-deb -x "$deb" "$work/root"
root=$work/root
desktop_entry=$root/usr/share/applications/kalvento.desktop
desktop-file-validate "$desktop_entry" || fail "desktop entry"
grep -q '^Exec=kalvento %f$' "$desktop_entry" || fail "Exec line"
! grep -q '^MimeType=' "$desktop_entry" || fail "the desktop entry claims file types"
grep -q '^Name\[ja\]=\|^GenericName\[ja\]=' "$desktop_entry" || fail "Japanese name"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/org.example.kalvento.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "metainfo"; }
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" \
    "$root/usr/share/metainfo/org.example.kalvento.metainfo.xml" || fail "metainfo release"
for doc in "$root/usr/share/doc/kalvento" "$work/cli-root/usr/share/doc/kalvento-cli"; do
    [ "$(zcat "$doc/changelog.gz" | head -1)" = "kalvento ($version) unstable; urgency=medium" ] \
        || fail "$doc/changelog.gz does not begin with $version"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
        "$doc/copyright" || fail "copyright format in $doc"
done
cmp -s "$root/usr/lib/kalvento/kalvento.txt" "$(cache_value KALVENTO_HELP_FILE)" || fail "help file"
grep -q "$version" "$root/usr/share/kalvento/kalvento.txt" || fail "help file version"
for page in "$root"/usr/share/man/man1/*.gz "$root"/usr/share/man/ja/man1/*.gz \
            "$work"/cli-root/usr/share/man/man1/*.gz "$work"/cli-root/usr/share/man/ja/man1/*.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man $page"
    [ -z "$warnings" ] || fail "man $page: $warnings"
    grep -q "$version" <(zcat "$page") || fail "$page lacks the version"
done

# The links lead to programs that run, and the CLI converts through them.
said=$("$work/cli-root/usr/bin/kalvento-cli" --version) || fail "kalvento-cli does not run"
[ "$said" = "kalvento-cli (KALVENTO) $version" ] || fail "kalvento-cli says '$said'"
printf 'a\nb' > "$work/in.txt"
"$work/cli-root/usr/bin/kalvento-cli" --to mac "$work/in.txt" "$work/out.txt" 2>/dev/null
[ "$(od -An -c "$work/out.txt" | tr -d ' ')" = 'a\rb' ] || fail "conversion through the package"

# Beside another text editor, the desktop entry leaves the text/plain default to it.
xdg=$work/xdg
applications=$xdg/system/applications
mkdir -p "$applications" "$xdg/home" "$xdg/config" "$xdg/data"
printf '[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %%f\nMimeType=text/plain;\n' \
    >"$applications/org.gnome.TextEditor.desktop"
text_plain_default() {
    update-desktop-database "$applications"
    env -i PATH=/usr/bin:/bin HOME="$xdg/home" XDG_CONFIG_HOME="$xdg/config" XDG_CONFIG_DIRS="$xdg/etc" \
        XDG_DATA_HOME="$xdg/data" XDG_DATA_DIRS="$xdg/system" xdg-mime query default text/plain
}
before=$(text_plain_default)
[ "$before" = org.gnome.TextEditor.desktop ] || fail "the tree's default is '$before'"
cp "$desktop_entry" "$applications/"
after=$(text_plain_default)
[ "$after" = "$before" ] || fail "with KALVENTO installed, text/plain opens with '$after'"
! grep -q kalvento "$applications/mimeinfo.cache" || fail "mimeinfo.cache lists KALVENTO"
echo "packages ok: $(basename "$cli_deb"), $(basename "$deb")"
