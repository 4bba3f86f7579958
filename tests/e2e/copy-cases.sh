# A long copy, watched from outside: the bar between its ends, the window answering the system and
# following a move while it copies, and a cancel half-way that leaves nothing behind.

kLargeParts=150
kPartBytes=2000000
kLargeDir='T:\Hello'
kLargeFolder="$kLargeDir\\data\\large"

# Hello with 150 parts of 2 MB of pseudo-random bytes from a fixed seed, which the packer stores
# as they are: 300 MB to copy, all of them selected by the example's data\*.
make_large_installer() {
    local folder
    # The case's files on a disk in memory, drive T: of the prefix: the copy then shows how the
    # window keeps up, not the writeback of a shared machine's disk, which holds a write up for a
    # second now and then.
    mount_drive_t 1g
    folder=$disk/payload
    copy_example hello "$folder"
    # Niced, and packed at the lowest level (the noise is stored as it is anyway): the tests that run
    # beside this one drive windows with keys that a machine busy to the last processor delays.
    nice -n 10 python3 - "$folder/data/large" "$kLargeParts" "$kPartBytes" <<'EOF'
import os, random, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(folder)
rng = random.Random(19)
for i in range(count):
    with open(os.path.join(folder, "part%03d.bin" % i), "wb") as f:
        f.write(rng.randbytes(size))
EOF
    nice -n 10 "$build/bin/tarnwell-pack" "$folder" -o "$disk/setup.exe" --quiet --level 1 >>"$work/pack.log" 2>&1 ||
        fail "tarnwell-pack $folder failed: $(cat "$work/pack.log")"
}

# Starts the large installer and has it copy into T:.
start_large_copy() {
    start_installer "$disk/setup.exe"
    main=$(wait_window "Hello Setup")
    choose_folder "$main" "$kLargeDir"
    slow_down "$disk/setup.exe"
    press "$main" Return
}

# The folder is not there before the copy reaches it.
installed_parts() {
    local folder
    folder=$(unix_path "$kLargeFolder")
    if [ -d "$folder" ]; then find "$folder" -name 'part*.bin' | wc -l; else echo 0; fi
}

# Waits until the copy has installed at least N of the parts, and not all of them.
wait_parts() {
    local deadline=$((SECONDS + kTimeout)) count
    while :; do
        count=$(installed_parts)
        [ "$count" -lt "$kLargeParts" ] || fail "the copy ended before it could be watched half-way"
        [ "$count" -lt "$1" ] || return 0
        program_running || fail "the installer ended during the copy"
        [ $SECONDS -lt $deadline ] || fail "only $count parts were copied within $kTimeout s"
        sleep 0.05
    done
}

# In PICTURE of the whole screen, the bar at "left top right bottom" is filled at its left end and
# empty at its right end, and the filled part is neither a sliver nor all of it.
expect_bar_between() {
    local picture=$1 left top right bottom width height filled
    read -r left top right bottom <<<"$2"
    width=$((right - left))
    height=$((bottom - top))
    convert "$picture" -crop "${width}x${height}+${left}+${top}" +repage "$work/bar.png"
    # The middle row inside the frame: the fill's colour from its left end on, then the empty trough.
    filled=$(convert "$work/bar.png" -crop "$((width - 6))x1+3+$((height / 2))" +repage -depth 8 txt:- |
        grep -o '#[0-9A-Fa-f]\{6\}' | awk 'NR == 1 { first = $1 } $1 == first { n++ } END { print n + 0 }')
    [ "$(convert "$work/bar.png" -format "%[pixel:p{3,$((height / 2))}]" info:)" != \
        "$(convert "$work/bar.png" -format "%[pixel:p{$((width - 4)),$((height / 2))}]" info:)" ] ||
        fail "the bar looks the same at both ends (see $work/bar.png)"
    [ $((filled * 100 / (width - 6))) -ge 10 ] && [ $((filled * 100 / (width - 6))) -le 90 ] ||
        fail "the bar is filled $filled of $((width - 6)) pixels, not half-way (see $work/bar.png)"
}

# The screen rectangle of window ID, as "left top width height".
window_box() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '
        $1 == "X" { x = $2 } $1 == "Y" { y = $2 } $1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 }
        END { print x, y, w, h }'
}

# The alert ID stands on the window MAIN, where it is now: centred across it, and below the status
# lines, inside it.
expect_centred_on() {
    local ax ay aw ah mx my mw mh dx
    read -r ax ay aw ah <<<"$(window_box "$1")"
    read -r mx my mw mh <<<"$(window_box "$2")"
    dx=$(((2 * ax + aw) - (2 * mx + mw)))
    [ ${dx#-} -le 4 ] && [ "$ay" -gt "$my" ] && [ "$ay" -lt $((my + mh)) ] ||
        fail "the alert at $ax,$ay (${aw}x$ah) does not stand on the window at $mx,$my (${mw}x$mh)"
}

case_large_copy() {
    local main report=$work/watch.txt bar=$work/bar.txt done answered slowest timeouts between moved move_ms
    make_large_installer
    wine_run "$watcher" "Hello Setup" "Z:${bar//\//\\}" "Z:${report//\//\\}" >>"$work/watcher.log" 2>&1 &
    start_large_copy
    # The watcher has found the bar between its ends and moved the window.
    wait_file "$bar"
    wait_parts $((kLargeParts * 2 / 5))
    # One picture of the running copy: the installer is not held for it, so that the watcher's
    # figures are the window's own.
    import -window root "$work/screen.png"
    import -window "$main" "$work/copy-half-way.png"
    expect_bar_between "$work/screen.png" "$(cat "$bar")"
    # The rest at full speed: on the slowed installer, wine failed to make the desktop shortcut
    # now and then.
    stop_slowing
    done=$(wait_window "Hello Setup" "$main")
    expect_centred_on "$done" "$main"
    expect_alert "$done" "Hello Setup" "Installation completed successfully." OK
    press "$done" Return
    expect_exit 0
    wait_file "$report"
    read -r _ answered _ slowest _ timeouts _ between _ moved _ move_ms <"$report"
    [ "$timeouts" = 0 ] && [ "$slowest" -lt 1000 ] ||
        fail "the window did not answer within 1 s during the copy: $(cat "$report")"
    [ "$between" -ge 3 ] || fail "the watcher saw the bar between its ends only $between times: $(cat "$report")"
    # A move is a few messages back and forth, each of them waiting for one of the slices.
    [ "$moved" = yes ] && [ "$move_ms" -lt 5000 ] || fail "the window did not move during the copy: $(cat "$report")"
    echo "watched: $(cat "$report")"
    expect_installed "$disk/payload" "$kLargeDir" hello.exe readme.txt \
        $(cd "$disk/payload" && find data -name '*.bin' | sort | tr / '\\')
}

# The cancel question, asked by KEY half-way through the copy: Yes takes back everything.
cancel_large_copy() {
    local key=$1 main question copied end
    make_large_installer
    snapshot "$work/before.txt"
    start_large_copy
    wait_parts $((kLargeParts * 2 / 5))
    # The key reaches the window with the next messages that it handles.
    hold
    press "$main" "$key"
    release
    question=$(wait_window Tarnwell)
    copied=$(installed_parts)
    [ "$copied" -lt "$kLargeParts" ] || fail "the copy ended before the question"
    shot "$question" cancel-question
    expect_alert "$question" Tarnwell "Do you want to cancel the program installation?" "Yes   No"
    [ "$(installed_parts)" = "$copied" ] || fail "the copy went on while the question was open"
    press "$question" Return
    wait_gone "$question"
    end=$(wait_window "Hello Setup" "$main" "$question")
    expect_alert "$end" "Hello Setup" "$kCancelled" OK
    press "$end" Return
    expect_exit 1
    stop_slowing
    expect_same_snapshot "$work/before.txt"
    [ ! -e "$disk/Hello" ] || fail "left on T:: $(cd "$disk" && find Hello)"
}

case_large_copy_cancel() {
    cancel_large_copy Escape
}

# Exit stays in sight during the copy as Cancel, with its letter.
case_large_copy_cancel_button() {
    cancel_large_copy alt+c
}
