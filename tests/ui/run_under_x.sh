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
finish() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

status=0
for wm in none openbox; do
    # The server picks a free display and writes its number.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    tries=0
    while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ ! -s "$work/display" ]; then
        echo "SKIP: Xvfb did not start: $(cat "$work/xvfb.log")"
        exit 77
    fi
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    if [ "$wm" = openbox ]; then
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        manager=$!
        tries=0
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
            sleep 0.1
            tries=$((tries + 1))
            if [ $tries -ge 100 ]; then
                echo "openbox did not start: $(cat "$work/openbox.log")"
                exit 1
            fi
        done
    fi
    echo "== under Xvfb, window manager: $wm"
    if ! QT_QPA_PLATFORM=xcb "$program"; then
        status=1
    fi
    [ -n "$manager" ] && kill "$manager" 2>/dev/null
    manager=""
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
    : >"$work/display"
done
exit $status
