# What the scripts that drive windows from outside share (the end-to-end cases, the installer and
# the uninstaller drivers): an X server of their own, a wine session whose desktop works, waits on
# conditions with one deadline, keys into the window that holds the keyboard focus, an alert's text
# through its clipboard, pictures of a window that has stopped changing. The sourcing script defines
# fail, source (the source tree), keeper (the desktop keeper's program) and work (a folder of its
# own), and keeps in program the pid of the program whose windows it waits for.

kTimeout=${TARNWELL_E2E_TIMEOUT:-120}  # seconds that any one wait may take on a loaded machine
kAlertSeparator=---------------------------
program=
display_pid=

# An X server of the script's own: no other test moves its keyboard focus or reads its clipboard.
# Key repeat is off: on a loaded machine xdotool may be held up between a key's press and its
# release for longer than the repeat delay, and the server would type the key again.
start_display() {
    local deadline=$((SECONDS + kTimeout))
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -r 5>"$work/display" 2>"$work/xvfb.log" &
    display_pid=$!
    until [ -s "$work/display" ]; do
        kill -0 "$display_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        [ $SECONDS -lt $deadline ] || fail "Xvfb did not start within $kTimeout s"
        sleep 0.1
    done
    export DISPLAY=:$(cat "$work/display")
}

stop_display() {
    [ -n "$display_pid" ] || return 0
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
    display_pid=
}

# Starts the desktop of the wine session of WINEPREFIX and keeps it until the session is ended (see
# the keeper's source). A session whose desktop came up without a display driver is ended and
# started again, so that no program under test meets it; NAME tells the keepers of prefixes apart.
start_desktop() {
    local name=$1 ready=$work/desktop-$1.ready deadline=$((SECONDS + kTimeout)) attempt pid code
    for attempt in 1 2 3 4 5; do
        rm -f "$ready"
        "$source/cmake/wine-run" "$keeper" "Z:${ready//\//\\}" >>"$work/keeper.log" 2>&1 &
        pid=$!
        until [ -e "$ready" ] || ! kill -0 "$pid" 2>/dev/null; do
            [ $SECONDS -lt $deadline ] ||
                fail "the desktop of the wine session ($name) did not start within $kTimeout s"
            sleep 0.2
        done
        [ -e "$ready" ] && return
        code=0
        wait "$pid" || code=$?
        [ "$code" = 3 ] ||
            fail "the desktop keeper ($name) ended with exit code $code: $(cat "$work/keeper.log")"
        echo "the desktop ($name) came up without a display driver; the session starts again" \
            >>"$work/keeper.log"
        wineserver -k 2>/dev/null || true
    done
    fail "the desktop of the wine session ($name) came up without a display driver $attempt times"
}

program_running() {
    [ -n "$program" ] && kill -0 "$program" 2>/dev/null
}

# Ends the program if it still runs; tells how it ended if it ended by itself, which the waits that
# saw it end (in subshells) cannot learn.
end_program() {
    local code=0
    [ -n "$program" ] || return 0
    if program_running; then
        kill "$program" 2>/dev/null || true
    else
        wait "$program" || code=$?
        echo "the program had ended with exit code $code" >&2
    fi
    program=
}

# Waits for the program to end and checks its exit code.
expect_exit() {
    local expected=$1 deadline=$((SECONDS + kTimeout)) code=0
    while program_running; do
        [ $SECONDS -lt $deadline ] ||
            fail "the program did not end within $kTimeout s (windows: $(visible_windows))"
        sleep 0.2
    done
    wait "$program" || code=$?
    program=
    [ "$code" = "$expected" ] || fail "exit code $code, expected $expected"
}

# The ids of the visible windows whose name matches the regular expression. xdotool gives up with
# BadWindow when a window goes while it walks the window tree; the walk is then made again.
find_windows() {
    local found status deadline=$((SECONDS + kTimeout))
    while :; do
        status=0
        found=$(xdotool search --onlyvisible --name "$1" 2>&1) || status=$?
        if [ $status -eq 0 ]; then
            printf '%s\n' "$found"
            return
        fi
        # No window matches: xdotool says nothing.
        [ -n "$found" ] || return 0
        [ $SECONDS -lt $deadline ] || fail "xdotool cannot search the windows: $found"
        sleep 0.1
    done
}

# The names of the visible windows, for the messages of failed waits.
visible_windows() {
    local id names=
    for id in $(find_windows .); do
        names+="'$(xdotool getwindowname "$id" 2>/dev/null)' "
    done
    echo "${names:-none}"
}

window_shown() {
    local id
    for id in $(find_windows .); do
        [ "$id" != "$1" ] || return 0
    done
    return 1
}

# A regular expression that matches exactly the text given.
exact_name() {
    printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')"
}

# Waits for a visible window named exactly TITLE that is none of the windows given after it;
# prints its id.
wait_window() {
    local title=$1 deadline=$((SECONDS + kTimeout)) pattern id
    shift
    pattern=$(exact_name "$title")
    while :; do
        for id in $(find_windows "$pattern"); do
            [[ " $* " == *" $id "* ]] || { echo "$id"; return; }
        done
        program_running ||
            fail "the program ended before a window '$title' appeared (windows: $(visible_windows))"
        [ $SECONDS -lt $deadline ] ||
            fail "no window '$title' appeared within $kTimeout s (windows: $(visible_windows))"
        sleep 0.2
    done
}

wait_gone() {
    local deadline=$((SECONDS + kTimeout))
    while window_shown "$1"; do
        [ $SECONDS -lt $deadline ] ||
            fail "the window '$(xdotool getwindowname "$1" 2>/dev/null)' stayed for $kTimeout s"
        sleep 0.2
    done
}

# Gives window ID the keyboard focus and waits until the server reports it there. Wine hands a key
# to the window that it has made active; the focus makes sure that the key reaches the program.
focus_window() {
    local deadline=$((SECONDS + kTimeout))
    until [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ]; do
        window_shown "$1" || fail "the window $1 went before it could take the keys"
        [ $SECONDS -lt $deadline ] || fail "the window $1 did not take the keyboard focus within $kTimeout s"
        xdotool windowfocus "$1" 2>/dev/null || true
        sleep 0.1
    done
}

# Keys as a person types them, each into window ID once it holds the focus.
press() {
    local id=$1 key
    shift
    for key; do
        focus_window "$id"
        xdotool key "$key"
    done
}

type_text() {
    focus_window "$1"
    xdotool type --delay 60 "$2"
}

clipboard_text() {
    timeout 10 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true
}

# Presses the copy KEYS into window ID until the clipboard holds a text for which the command CHECK
# answers yes when given the text and ARGUMENT; prints the text. Wine hands a copy to X a moment
# after it was made, and until then the clipboard holds what was copied before; a copy made again
# is the same. Prints the last text seen and fails (returns 1) when none came within the deadline.
copy_until() {
    local id=$1 check=$2 argument=$3 deadline=$((SECONDS + kTimeout)) text='' poll
    shift 3
    while :; do
        press "$id" "$@"
        for poll in $(seq 10); do
            text=$(clipboard_text)
            if "$check" "$text" "$argument"; then
                printf '%s\n' "$text"
                return
            fi
            sleep 0.2
        done
        if ! window_shown "$id" || [ $SECONDS -ge $deadline ]; then
            printf '%s\n' "$text"
            return 1
        fi
    done
}

text_is() {
    [ "$1" = "$2" ]
}

# An alert's whole content as its Ctrl+C puts it on the clipboard: TITLE, MESSAGE and the labels of
# its buttons, each between separators.
alert_copy() {
    printf '%s\n%s\n%s\n%s\n%s\n%s\n%s' "$kAlertSeparator" "$1" "$kAlertSeparator" "$2" "$kAlertSeparator" \
        "$3" "$kAlertSeparator"
}

# Checks an alert's whole content: TITLE, MESSAGE and its button labels.
expect_alert() {
    local id=$1 title=$2 expected actual
    expected=$(alert_copy "$title" "$3" "$4")
    actual=$(copy_until "$id" text_is "$expected" ctrl+c) ||
        fail "alert '$title' reads:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}

# A picture of window ID in FILE once it has stopped changing: on a loaded machine wine maps a
# window a while before its contents reach the display.
capture() {
    local id=$1 file=$2 deadline=$((SECONDS + kTimeout)) previous=$work/capture-previous.ppm
    local current=$work/capture.ppm
    import -window "$id" "ppm:$previous" 2>/dev/null || fail "no picture of window $id"
    while :; do
        sleep 0.2
        import -window "$id" "ppm:$current" 2>/dev/null || fail "no picture of window $id"
        cmp -s "$previous" "$current" && break
        mv "$current" "$previous"
        [ $SECONDS -lt $deadline ] || fail "window $id kept changing for $kTimeout s"
    done
    convert "$current" "$file"
    rm -f "$previous" "$current"
}
