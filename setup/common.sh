# Shared by ./run and ./test: install what is missing, then configure and build.
# Sourced, not run; expects QUILLON_ROOT to be set.

# Installs the packages of a list (default setup/packages.txt) that are missing.
quillon_install_packages() {
    local list=${1:-$QUILLON_ROOT/setup/packages.txt}
    local wanted missing=()
    wanted=$(grep -v -E '^\s*(#|$)' "$list")
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
            return 1
        fi
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" || return 1
}

# What ./run builds: the program and its demo app folder, none of the tests.
QUILLON_RUN_TARGETS=(quillon appfolder demodata)

# Builds the given targets (everything when none is given).
quillon_build() {
    local build="$QUILLON_ROOT/build"
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    if [ ! -f "$build/build.ninja" ]; then
        cmake -S "$QUILLON_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" || return 1
    fi
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$build" "${targets[@]}" || return 1
}
