# Shared by scripts/test-windows and scripts/screenshot-windows: the Qt for
# Windows SDK, the cross build and a private Wine prefix.
# shellcheck shell=bash

ONDAVOX_WINDOWS_BUILD=${ONDAVOX_WINDOWS_BUILD:-$ONDAVOX_ROOT/build-windows}
WINDOWS_SDK=$ONDAVOX_WINDOWS_BUILD/qt5-mingw-sdk

# The SDK archive: ONDAVOX_MINGW_SDK_ARCHIVE, or the shared folder next to the
# clone (or next to the folder holding the worktrees).
windows_sdk_archive() {
    local candidate
    for candidate in "${ONDAVOX_MINGW_SDK_ARCHIVE:-}" \
        "$ONDAVOX_ROOT/../shared/windows/qt5-mingw-sdk.tar.xz" \
        "$ONDAVOX_ROOT/../../shared/windows/qt5-mingw-sdk.tar.xz"; do
        if [ -n "$candidate" ] && [ -f "$candidate" ]; then
            realpath "$candidate"
            return 0
        fi
    done
    echo "qt5-mingw-sdk.tar.xz not found; set ONDAVOX_MINGW_SDK_ARCHIVE" >&2
    return 1
}

# Unpacks the SDK into the build area once, again only when the archive changed.
ensure_windows_sdk() {
    local archive stamp
    archive=$(windows_sdk_archive)
    stamp="$(stat -c '%s %Y' "$archive") $archive"
    if [ -f "$WINDOWS_SDK/toolchain-mingw64.cmake" ] &&
        [ "$(cat "$WINDOWS_SDK/.unpacked-from" 2>/dev/null)" = "$stamp" ]; then
        return 0
    fi
    echo "Unpacking $archive"
    rm -rf "$WINDOWS_SDK"
    mkdir -p "$ONDAVOX_WINDOWS_BUILD"
    tar -xJf "$archive" -C "$ONDAVOX_WINDOWS_BUILD"
    echo "$stamp" >"$WINDOWS_SDK/.unpacked-from"
}

build_ondavox_windows() {
    local jobs
    jobs=${ONDAVOX_JOBS:-$(nproc 2>/dev/null || echo 2)}
    if [ ! -f "$ONDAVOX_WINDOWS_BUILD/CMakeCache.txt" ]; then
        cmake -S "$ONDAVOX_ROOT" -B "$ONDAVOX_WINDOWS_BUILD" \
            -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_SDK/toolchain-mingw64.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DONDAVOX_BUILD_BENCHMARKS=OFF
    fi
    cmake --build "$ONDAVOX_WINDOWS_BUILD" -j"$jobs"
}

# A fresh private Wine prefix in $1, copied from a template that is made once:
# the registry (and so any settings a Windows program stores) starts clean.
# Exports WINEPREFIX, WINE, WINEPATH and the Qt variables of the prefix.
windows_prefix_start() {
    local template=$ONDAVOX_WINDOWS_BUILD/wineprefix-template
    if [ ! -f "$template/.complete" ]; then
        rm -rf "$template"
        WINEPREFIX=$template windows_prefix_setup
        touch "$template/.complete"
    fi
    rm -rf "$1"
    cp -a "$template" "$1"
    rm -f "$1/.complete"
    export WINEPREFIX=$1
    # shellcheck disable=SC1091
    source "$WINDOWS_SDK/wine-env.sh"
    # The Wine server and the prefix's services start with the first program
    # and keep its standard output open: started here, they do not hold the
    # output pipe of the first test, which CTest would wait for until the end.
    /usr/lib/wine/wineserver64 -p >/dev/null 2>&1 </dev/null
    $WINE wineboot >/dev/null 2>&1 </dev/null
}

windows_prefix_setup() {
    echo "Making the Wine prefix template (once)"
    export WINEPREFIX
    # shellcheck disable=SC1091
    source "$WINDOWS_SDK/wine-env.sh"
    # Tests pick their platform with -platform; a program started without it
    # (and without a display) must not wait for one.
    winenv QT_QPA_PLATFORM offscreen
    /usr/lib/wine/wineserver64 -w
}

# Ends this prefix's Wine server and the programs still running in it.
windows_prefix_stop() {
    if [ -n "${WINEPREFIX:-}" ]; then
        /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    fi
}

# True when no Windows program wrote the real settings of Ondavox into the
# prefix's registry (asked of the running Wine server, which holds the
# registry until it ends).
windows_registry_untouched() {
    ! $WINE reg query 'HKCU\Software\Studio Arvenna' >/dev/null 2>&1
}
