# Shared by scripts/run and scripts/test: package installation and the build.
# shellcheck shell=bash

ONDAVOX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ONDAVOX_BUILD=${ONDAVOX_BUILD:-$ONDAVOX_ROOT/build}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the packages of a list (default scripts/packages.txt) that are
# missing; does nothing when all are present.
ensure_packages() {
    local list=${1:-$ONDAVOX_ROOT/scripts/packages.txt}
    local wanted missing=()
    mapfile -t wanted < <(grep -v -e '^#' -e '^[[:space:]]*$' "$list")
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures ./build once and builds the given targets, or everything (the
# program, tests and benchmarks) when none is given.
build_ondavox() {
    local jobs targets=()
    jobs=${ONDAVOX_JOBS:-$(nproc 2>/dev/null || echo 2)}
    if [ ! -f "$ONDAVOX_BUILD/CMakeCache.txt" ]; then
        cmake -S "$ONDAVOX_ROOT" -B "$ONDAVOX_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$ONDAVOX_BUILD" -j"$jobs" "${targets[@]}"
}
