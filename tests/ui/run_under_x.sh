#!/bin/sh
# Runs a window test program under a real X server (Xvfb, 1280 x 1024): once without a window
# manager and once with openbox. Exits 77 (skipped) where the server or the manager is missing.
#   run_under_x.sh TEST_PROGRAM
set -u
program=$1

for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
server=""
manager=""
stop_manager() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
    manager=""
}
stop_server() {
    stop_manager
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    server=""
}
finish() {
    stop_server
    rm -rf "$work"
}
trap finish EXIT

alive() { kill -0 "$1" 2>/dev/null; }

# Starts a server on a free display and waits until a client can talk to it. Servers started
# at the same moment by other tests can race for one display and one of them then goes away,
# so a server that does not answer is replaced by a new one.
start_server() {
    attempt=1
    while [ $attempt -le 5 ]; do
        : >"$work/display"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
        server=$!
        tries=0
        while alive "$server" && ! grep -q '^[0-9][0-9]*$' "$work/display" && [ $tries -lt 100 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        if grep -q '^[0-9][0-9]*$' "$work/display"; then
            DISPLAY=":$(cat "$work/display")"
            export DISPLAY
            tries=0
            while alive "$server" && [ $tries -lt 50 ]; do
                xprop -root >/dev/null 2>&1 && return 0
                sleep 0.1
                tries=$((tries + 1))
            done
        fi
        echo "Xvfb attempt $attempt did not answer: $(cat "$work/xvfb.log")"
        stop_server
        attempt=$((attempt + 1))
    done
    return 1
}

# Starts openbox and waits until it has taken the screen; a manager that left is started again.
start_manager() {
    attempt=1
    while [ $attempt -le 3 ]; do
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        manager=$!
        tries=0
        while alive "$manager" && [ $tries -lt 100 ]; do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            sleep 0.1
            tries=$((tries + 1))
        done
        echo "openbox attempt $attempt did not start on $DISPLAY: $(cat "$work/openbox.log")"
        stop_manager
        attempt=$((attempt + 1))
    done
    return 1
}

status=0
for wm in none openbox; do
    if ! start_server; then
        # A pass that failed already is not turned into a skip.
        [ $status -ne 0 ] && exit $status
        echo "SKIP: Xvfb did not start"
        exit 77
    fi
    if [ "$wm" = openbox ] && ! start_manager; then
        echo "openbox did not start on a server that answers"
        exit 1
    fi
    echo "== under Xvfb, window manager: $wm"
    if ! QT_QPA_PLATFORM=xcb "$program"; then
        status=1
    fi
    stop_server
done
exit $status
