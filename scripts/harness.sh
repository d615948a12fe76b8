# Headless harness: a private Xvfb display, a private PulseAudio daemon whose
# default sink is a null sink and a private D-Bus session bus, so the tests need
# no screen and no sound card and never touch the user's own audio server or
# desktop session.
# shellcheck shell=bash

HARNESS_SINK=${HARNESS_SINK:-ondavox_null}

# Xvfb picks a free display itself and writes its number to the -displayfd
# descriptor, so two harnesses started at the same moment never share one.
harness_start_display() {
    local numfile=$HARNESS_DIR/display n=""
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp \
        3>"$numfile" >"$HARNESS_DIR/xvfb.log" 2>&1 &
    HARNESS_XVFB_PID=$!
    for _ in $(seq 1 200); do
        n=$(tr -dc '0-9' <"$numfile" 2>/dev/null || true)
        [ -n "$n" ] && grep -q $'\n' "$numfile" && break
        kill -0 "$HARNESS_XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$n" ]; then
        echo "Xvfb did not start; see $HARNESS_DIR/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "Xvfb did not answer on $DISPLAY" >&2
    return 1
}

# A session bus of the harness's own; the program offers its media controls on
# it. The daemon prints its address once it listens.
harness_start_session_bus() {
    local addressfile=$HARNESS_DIR/dbus-address
    dbus-daemon --session --nofork --nopidfile --address="unix:dir=$HARNESS_DIR" \
        --print-address=3 3>"$addressfile" >"$HARNESS_DIR/dbus.log" 2>&1 &
    HARNESS_DBUS_PID=$!
    for _ in $(seq 1 200); do
        grep -q $'\n' "$addressfile" 2>/dev/null && break
        kill -0 "$HARNESS_DBUS_PID" 2>/dev/null || break
        sleep 0.05
    done
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$addressfile" 2>/dev/null || true)
    if [ -z "$DBUS_SESSION_BUS_ADDRESS" ]; then
        echo "dbus-daemon did not start; see $HARNESS_DIR/dbus.log" >&2
        return 1
    fi
    export DBUS_SESSION_BUS_ADDRESS
}

# The display and audio server the tests will use must be this harness's own:
# its Xvfb process still alive and its PulseAudio answering on the private
# socket.
harness_check() {
    if ! kill -0 "$HARNESS_XVFB_PID" 2>/dev/null; then
        echo "the harness's Xvfb on $DISPLAY has exited" >&2
        return 1
    fi
    local pid
    pid=$(cat "$HARNESS_DIR/pulse.pid" 2>/dev/null || true)
    if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null || ! pactl info >/dev/null 2>&1; then
        echo "the harness's PulseAudio at $PULSE_SERVER is not running" >&2
        return 1
    fi
    if ! kill -0 "${HARNESS_DBUS_PID:-}" 2>/dev/null; then
        echo "the harness's session bus at $DBUS_SESSION_BUS_ADDRESS has exited" >&2
        return 1
    fi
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
    # The bus first: PulseAudio looks for a session bus at start and, finding
    # none in its environment, has one spawned that outlives the harness.
    harness_start_session_bus
    harness_start_audio
    harness_check
}

# Every process that still carries this harness's directory in its
# environment (the marker all its children inherit), apart from this shell.
harness_leftovers() {
    local marker="ONDAVOX_HARNESS_DIR=$HARNESS_DIR" environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] && continue
        grep -qzxF -- "$marker" "$environ" 2>/dev/null && echo "$pid"
    done
    return 0
}

# Nothing the harness or its tests started may outlive it: what is left is
# named, ended, and fails the run.
harness_check_nothing_left() {
    local leftovers pid
    leftovers=$(harness_leftovers)
    [ -z "$leftovers" ] && return 0
    echo "processes started under the harness are still running:" >&2
    for pid in $leftovers; do
        echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
        kill "$pid" 2>/dev/null || true
    done
    return 1
}

harness_stop() {
    "$ONDAVOX_ROOT/scripts/audio-server" stop >/dev/null 2>&1 || true
    if [ -n "${HARNESS_DBUS_PID:-}" ]; then
        kill "$HARNESS_DBUS_PID" 2>/dev/null || true
        wait "$HARNESS_DBUS_PID" 2>/dev/null || true
    fi
    if [ -n "${HARNESS_XVFB_PID:-}" ]; then
        kill "$HARNESS_XVFB_PID" 2>/dev/null || true
        wait "$HARNESS_XVFB_PID" 2>/dev/null || true
    fi
    [ -n "${HARNESS_DIR:-}" ] || return 0
    local clean=0
    harness_check_nothing_left || clean=1
    rm -rf "$HARNESS_DIR"
    HARNESS_DIR=
    [ "$clean" -eq 0 ] || exit 1
}
