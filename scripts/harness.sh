# Headless harness: a private Xvfb display and a private PulseAudio daemon whose
# default sink is a null sink, so the tests need no screen and no sound card and
# never touch the user's own audio server.
# shellcheck shell=bash

HARNESS_SINK=${HARNESS_SINK:-ondavox_null}

harness_free_display() {
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
        n=$((n + 1))
    done
    echo "$n"
}

harness_start_display() {
    local n
    n=$(harness_free_display)
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$HARNESS_DIR/xvfb.log" 2>&1 &
    HARNESS_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "Xvfb did not start" >&2
    return 1
}

# Starts the private PulseAudio daemon; callable again (by tests too) after it
# was stopped, through scripts/audio-server.
harness_start_audio() {
    "$ONDAVOX_ROOT/scripts/audio-server" start
}

harness_start() {
    HARNESS_DIR=$(mktemp -d /tmp/ondavox-harness.XXXXXX)
    chmod 700 "$HARNESS_DIR"
    export ONDAVOX_HARNESS_DIR=$HARNESS_DIR
    export ONDAVOX_TEST_SINK=$HARNESS_SINK
    export XDG_RUNTIME_DIR=$HARNESS_DIR/runtime
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    trap harness_stop EXIT INT TERM
    harness_start_display
    harness_start_audio
}

harness_stop() {
    "$ONDAVOX_ROOT/scripts/audio-server" stop >/dev/null 2>&1 || true
    if [ -n "${HARNESS_XVFB_PID:-}" ]; then
        kill "$HARNESS_XVFB_PID" 2>/dev/null || true
        wait "$HARNESS_XVFB_PID" 2>/dev/null || true
    fi
    [ -n "${HARNESS_DIR:-}" ] && rm -rf "$HARNESS_DIR"
}
