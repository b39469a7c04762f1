#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: test_package.sh <build dir> <version>
# Makes the .deb from the build with CPack, runs lintian on it, unpacks it with dpkg-deb -x into a
# scratch root, checks what it holds and declares, then runs the unpacked tk86 offscreen against the
# unpacked tk86-sim, reads CH1 once (through the program's TK86_SELFTEST_READ hook) and logs with
# its logger window, whose chart it loads from the unpacked module (TK86_SELFTEST_LOG).
set -uo pipefail

build=$1
version=$2
scratch=$(mktemp -d)
sim_pid=
logger_pid=
cleanup() {
    [ -n "$logger_pid" ] && kill "$logger_pid" 2>/dev/null && wait "$logger_pid" 2>/dev/null
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

passed=0
failed=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then
        echo "PASS: $what"
        passed=$((passed + 1))
    else
        echo "FAIL: $what"
        failed=$((failed + 1))
    fi
}
matches() { [[ $1 =~ $2 ]]; }
png_of_size() { matches "$(file -b "$1")" "^PNG image data, $2 x $2,"; }
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

# --- the package itself
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    check "cpack makes a package" false
    finish
fi
deb=$scratch/out/tk86_${version}_$(dpkg --print-architecture).deb
check "package is named $(basename "$deb")" test -f "$deb"
[ -f "$deb" ] || finish

field() { dpkg-deb -f "$deb" "$1"; }
echo "Depends: $(field Depends)"
has_dep() { field Depends | tr ',' '\n' | grep -q "^ *$1\b"; }
check "Depends names the Qt widgets library (from dpkg-shlibdeps)" has_dep libqt6widgets6
check "Depends names the Qt serial port library" has_dep libqt6serialport6
check "Depends names libmodbus (tk86-sim)" has_dep libmodbus5
check "Depends names QCustomPlot for Qt 6 (the logger's chart)" has_dep libqcustomplot2.1-qt6
check "Recommends fonts-noto-cjk and Qt's translations" test "$(field Recommends)" = "fonts-noto-cjk, qt6-translations-l10n"
check "Version is $version" test "$(field Version)" = "$version"
check "Section is set" test -n "$(field Section)"
check "Maintainer is set" test -n "$(field Maintainer)"
check "Description has a summary and a long text" test "$(field Description | wc -l)" -ge 2

# Lintian's errors and warnings fail the package; so does a missing hardening feature, which it
# reports only as information (fortified calls, stack protector, relro, bind-now, PIE). An override,
# if ever needed, goes in the package with its reason written beside it.
have() { command -v "$1" >/dev/null; }
check "lintian is installed (scripts/setup)" have lintian
lintian_out=$(lintian --display-info "$deb" 2>/dev/null)
[ -n "$lintian_out" ] && echo "$lintian_out"
no_lintian_faults() { ! grep -qE '^[EW]: ' <<<"$lintian_out"; }
no_hardening_gaps() { ! grep -q ' hardening-' <<<"$lintian_out"; }
check "lintian reports no error and no warning" no_lintian_faults
check "lintian finds every hardening feature" no_hardening_gaps

root=$scratch/root
dpkg-deb -x "$deb" "$root"

# --- its files
for f in usr/bin/tk86 usr/bin/tk86-sim usr/bin/tk86-cli; do
    check "$f is an executable" test -x "$root/$f"
done
# The logger's chart is a module of its own, loaded when the logger window is made: the program
# itself needs neither QCustomPlot nor Qt Print Support.
chart_module=$(find "$root/usr/lib" -name libtk86_chart.so -type f 2>/dev/null | head -n 1)
check "the chart module is installed under /usr/lib" test -n "$chart_module"
needed() { readelf -d "$1" | grep -E '\(NEEDED\)'; }
not_needing_chart() { ! needed "$root/usr/bin/tk86" | grep -qE 'libQCustomPlot|libQt6PrintSupport'; }
check "tk86 does not need QCustomPlot or Qt Print Support to start" not_needing_chart
desktop=$root/usr/share/applications/tk86.desktop
check "desktop entry is valid" desktop-file-validate "$desktop"
check "desktop entry names the icon tk86" grep -qx 'Icon=tk86' "$desktop"
check "desktop entry has a Chinese name" grep -q '^Name\[zh_CN\]=' "$desktop"
check "desktop entry starts tk86" grep -qx 'Exec=tk86' "$desktop"
for size in 24 48 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/tk86.png
    check "icon ${size}x${size} is a PNG of that size" png_of_size "$icon" "$size"
done
check "scalable icon is there" test -f "$root/usr/share/icons/hicolor/scalable/apps/tk86.svg"
doc=$root/usr/share/doc/tk86
dep5_field() { grep -qx "$1" "$doc/copyright"; }
check "copyright is machine-readable" dep5_field 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
check "copyright puts the program under GPL-3+" dep5_field 'License: GPL-3+'
check "copyright puts the window face under the OFL" dep5_field 'License: OFL-1.1'
zcat "$doc/changelog.gz" >"$scratch/changelog"
check "changelog's latest entry is $version" test "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version"
check "the window face's licence is there" grep -q "Open Font License" "$root/usr/share/doc/tk86/window-font-copyright"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -n 1)
check "metainfo is there" test -n "$metainfo"
check "metainfo passes appstreamcli validate" appstreamcli validate --no-net --pedantic "$metainfo"
check "metainfo's release is $version" grep -q "<release version=\"$version\"" "$metainfo"
for p in tk86 tk86-sim tk86-cli; do
    page=$root/usr/share/man/man1/$p.1.gz
    check "man page of $p is there" test -f "$page"
    check "man page of $p names it" zgrep -q "^\.TH $(echo "$p" | tr a-z A-Z) " "$page"
done

# --- the unpacked programs
bin=$root/usr/bin
check "tk86 --version prints the version" test "$("$bin/tk86" --version)" = "tk86 $version"
check "tk86 -v prints the version" test "$("$bin/tk86" -v)" = "tk86 $version"
check "tk86 --help lists --version" matches "$("$bin/tk86" --help)" "--version"
check "tk86-cli --version prints the version" test "$("$bin/tk86-cli" --version)" = "tk86-cli $version"
# tk86-cli lists the system's serial devices through a module of its own, loaded for a port given by
# number: a number past them all names no device, and nothing else is said.
check "tk86-cli's port list module is there" test -n "$(find "$root/usr/lib" -name tk86_portlist.so)"
past=$(env -u TK86_PORTS "$bin/tk86-cli" --port COM255 read temps 2>&1 >/dev/null)
check "unpacked tk86-cli lists the system's ports through its module" \
    test "$past" = "tk86-cli: COM255: no such port in the port list"

# The simulator prints its device path first; the tool restores 9600 baud (list index 5) from a
# settings file of its own, so the user's settings are neither read nor changed.
coproc SIM { exec "$bin/tk86-sim" --baud 9600; }
sim_pid=$SIM_PID
device=
read -r -t 10 device <&"${SIM[0]}"
check "tk86-sim prints its device path" test -c "$device"
if [ -c "$device" ]; then
    mkdir -p "$scratch/config/tk86"
    printf '[Config]\nComPort=0\nBaudrate=5\n' >"$scratch/config/tk86/tk86.ini"
    # Qt's own -platform option, not the environment: options that are not ours still reach Qt.
    reading=$(env -u QT_QPA_PLATFORM TK86_PORTS="$device" TK86_SELFTEST_READ=1 \
        XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" timeout 30 "$bin/tk86" -platform offscreen)
    echo "CH1 read by the unpacked tk86: '$reading'"
    # Whole degrees are shown without a decimal ("24", not "24.0").
    check "unpacked tk86 reads CH1 from tk86-sim" matches "$reading" '^-?[0-9]+(\.[0-9])?$'
    # The logger window made: the unpacked tk86 loads the chart module from the unpacked package.
    env -u QT_QPA_PLATFORM TK86_PORTS="$device" TK86_SELFTEST_LOG="$scratch/log.csv" \
        XDG_CONFIG_HOME="$scratch/config" HOME="$scratch" "$bin/tk86" -platform offscreen \
        >"$scratch/logger.out" &
    logger_pid=$!
    for _ in $(seq 300); do
        [ -s "$scratch/logger.out" ] && break
        sleep 0.1
    done
    logging=$(head -n 1 "$scratch/logger.out")
    echo "the unpacked tk86 with its logger: '$logging'"
    maps_chart() { grep -qF "$chart_module" "/proc/$logger_pid/maps" 2>/dev/null; }
    check "unpacked tk86 logs with its logger window" test "$logging" = "tk86 self-test: logging"
    check "unpacked tk86 loads the chart module from the package" maps_chart
    kill "$logger_pid" 2>/dev/null
    wait "$logger_pid" 2>/dev/null
    logger_pid=
    temps=$(XDG_CONFIG_HOME="$scratch/config" timeout 30 "$bin/tk86-cli" --port "$device" read temps)
    echo "Temperatures read by the unpacked tk86-cli: $(echo $temps)"
    check "unpacked tk86-cli reads the four temperatures from tk86-sim" \
        matches "$temps" $'^CH1 -?[0-9.]+\nCH2 -?[0-9.]+\nCH3 -?[0-9.]+\nCH4 -?[0-9.]+$'
fi
finish
