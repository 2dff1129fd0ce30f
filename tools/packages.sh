# The Debian packages each command needs; sourced by the other scripts. unicode-data is what the
# table of character widths is made from at build time; libxcb1-dev is for what the window asks of
# an X window manager; libeditorconfig-dev reads .editorconfig for kalvento-cli --rules.
BUILD_PACKAGES=(cmake make g++ pkg-config gettext qt6-base-dev libcanberra-dev libxcb1-dev unicode-data libeditorconfig-dev)
# What the window needs at run time: Japanese and heavy fonts, Qt's Japanese texts and the
# freedesktop sounds.
RUN_PACKAGES=(fonts-ipafont-gothic fonts-dejavu-core qt6-translations-l10n sound-theme-freedesktop)
# What the package is built and checked with; xdg-mime tells the desktop's text/plain default.
PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils lintian appstream xdg-utils)
# bench/run.sh: Google Benchmark for the converter alone, and what it compares with and times by.
BENCH_PACKAGES=(libbenchmark-dev dos2unix hyperfine nkf)
# The fuzz targets need clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# tools/big-endian.sh: a cross compiler for a big-endian processor (s390x), qemu-user to run what
# it builds, and GoogleTest's sources to build for it.
BIG_ENDIAN_PACKAGES=(g++-s390x-linux-gnu qemu-user googletest)
# git and pre-commit run the rules' tests and the hooks' (offline: the hooks are the system's
# kalvento-cli); groff and man-db render the manual pages, col flattens them for their check; bash-completion
# and zsh read the completions under test; Python's own Unicode data checks the width table;
# locales makes the Shift-JIS and other locales the tests run under (at build time, in the build
# folder); Xvfb, openbox, xdotool and xprop/xwininfo (x11-utils) run the window under a real X
# window manager.
# exfatprogs and exfat-fuse give the in-place tests a disk without hard links or owners; util-linux
# (unshare, losetup) is Debian's own; git and pre-commit run the hooks' test.
TEST_PACKAGES=(libgtest-dev git pre-commit locales python3 groff-base man-db bsdextrautils bash-completion zsh xvfb openbox xdotool x11-utils exfatprogs exfat-fuse "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}")

# Installs those of the named packages that are missing; does nothing when all are there.
install_missing_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    echo "Installing the missing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}
