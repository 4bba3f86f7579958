# The end-to-end tests' tools, sourced by tests/e2e/run after driving.sh. A case runs in its own
# folder BUILD/tests/e2e/CASE (e2e-win64 in a 64-bit prefix) with a wine prefix cloned from the template and an X server of its
# own; everything it started is ended when it ends, whatever the outcome.

kStartMenu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs'
kDesktop='C:\users\Public\Desktop'
kUserUninstallKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# In a 64-bit prefix (TARNWELL_WINEARCH=win64) the 32-bit installer's Program Files is
# "Program Files (x86)" and its view of the machine's software keys lies under Wow6432Node; the
# user's keys are shared by both views. Each kind of prefix has a template and case folders of its own.
if [ "${TARNWELL_WINEARCH:-win32}" = win64 ]; then
    kProgramFiles='C:\Program Files (x86)'
    kUninstallKey='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall'
    kCases=e2e-win64
else
    kProgramFiles='C:\Program Files'
    kUninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
    kCases=e2e
fi

mounted=
slower_pid=
slowed_pid=
# Files of hundreds of megabytes that a case made: deleted when it ends, whatever the outcome.
big_files=()

fail() {
    echo "FAIL [$case_name]: $*" >&2
    exit 1
}

# Drive T: of the prefix on a disk in memory at $work/disk, of SIZE (4m, 1g), mounted in the case's
# own mount namespace (tests/mount-namespace). Where none can be had the case is skipped.
mount_drive_t() {
    disk=$work/disk
    if [ -n "${TARNWELL_NO_MOUNT:-}" ]; then
        echo "skipped: $TARNWELL_NO_MOUNT"
        exit 77
    fi
    mkdir -p "$disk"
    mount -t tmpfs -o "size=$1,mode=0777" tarnwell-e2e-disk "$disk" || fail "cannot mount a disk of $1"
    mounted=$disk
    ln -s "$disk" "$WINEPREFIX/dosdevices/t:"
}

begin_case() {
    work=$build/tests/$kCases/$case_name
    rm -rf "$work"
    mkdir -p "$work"
    export WINEPREFIX=$work/prefix TARNWELL_BUILD_DIR=$build
    # The same interface language on every machine: English, which detect-lang then picks.
    export LANG=C.UTF-8
    unset LC_ALL LANGUAGE LC_MESSAGES
    trap end_case EXIT
    "$source/cmake/wine-prefix" "$build"
    start_display
    start_desktop case
}

end_case() {
    local status=$?
    stop_slowing
    end_program
    if [ -n "${holder_pid:-}" ] && kill -0 "$holder_pid" 2>/dev/null; then
        kill "$holder_pid" 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
    stop_display
    if [ -n "$mounted" ]; then
        umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
    fi
    [ ${#big_files[@]} -eq 0 ] || rm -rf "${big_files[@]}"
    # A passed or skipped case leaves only its pictures and logs; a failed one its prefix too, to look at.
    [ $status -eq 0 ] || [ $status -eq 77 ] && rm -rf "$WINEPREFIX"
    if [ $status -eq 0 ]; then echo "PASS: $case_name"; fi
}

# True while PID is the process that wine runs EXE in: it has the installer's path as its command
# line.
runs_installer() {
    [[ "$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null)" == "$2"* ]]
}

# The installer's own process; fails without a word when the installer ended before it was seen.
installer_process() {
    local exe=$1 pid deadline=$((SECONDS + kTimeout))
    while :; do
        for pid in $(pgrep -f -- "$exe"); do
            if runs_installer "$pid" "$exe"; then
                echo "$pid"
                return
            fi
        done
        program_running || return 1
        [ $SECONDS -lt $deadline ] || fail "no process runs $exe"
        sleep 0.05
    done
}

# A slow machine for the installer EXE: it runs for 10 ms of every 40 ms (or of 10 ms and PAUSE
# seconds), stopped in between, so that what this machine does in a fraction of a second lasts long
# enough to be watched. While the file hold of the case exists it stays stopped. The slowing ends
# with the installer: its number may be another process's soon after. Fails when the installer
# ended before it could be slowed.
slow_down() {
    local exe=$1 pause=${2:-0.03} pid
    pid=$(installer_process "$exe") || return 1
    slowed_pid=$pid
    (
        while runs_installer "$pid" "$exe" && kill -CONT "$pid" 2>/dev/null; do
            sleep 0.01
            kill -STOP "$pid" 2>/dev/null || break
            sleep "$pause"
            while [ -e "$work/hold" ]; do sleep 0.02; done
        done
    ) &
    slower_pid=$!
}

stop_slowing() {
    if [ -n "$slower_pid" ]; then
        kill "$slower_pid" 2>/dev/null || true
        wait "$slower_pid" 2>/dev/null || true
        slower_pid=
    fi
    if [ -n "$slowed_pid" ]; then
        kill -CONT "$slowed_pid" 2>/dev/null || true
        slowed_pid=
    fi
}

# Stops the installer where it is, until release.
hold() {
    local deadline=$((SECONDS + kTimeout))
    touch "$work/hold"
    until [ "$(awk '{print $3}' "/proc/$slowed_pid/stat" 2>/dev/null)" = T ]; do
        [ $SECONDS -lt $deadline ] || fail "the installer could not be held"
        sleep 0.02
    done
}

release() {
    rm -f "$work/hold"
}

wait_file() {
    local deadline=$((SECONDS + kTimeout))
    until [ -s "$1" ]; do
        program_running || fail "the installer ended before $1 was written"
        [ $SECONDS -lt $deadline ] || fail "$1 was not written within $kTimeout s"
        sleep 0.1
    done
}

wine_run() {
    "$source/cmake/wine-run" "$@"
}

# The Linux path of a path in the prefix: C:\Program Files\Hello -> .../drive_c/Program Files/Hello.
unix_path() {
    local path=${1//\\//} letter
    [[ $path == [A-Za-z]:* ]] || fail "not a path with a drive: '$1'"
    letter=${path:0:1}
    echo "$(readlink -f "$WINEPREFIX/dosdevices/${letter,,}:")${path:2}"
}

# A copy of an example's installer folder, to change before packing.
copy_example() {
    cp -a "$build/examples/$1" "$2"
}

# Sets KEY=VALUE in a folder's install.script (the line replaced, or added).
set_script_key() {
    local script=$1/install.script key=$2 value=$3
    if grep -q "^$key=" "$script"; then
        KEY=$key VALUE=$value perl -pi -e 's/^\Q$ENV{KEY}\E=.*?(\r?)$/$ENV{KEY}=$ENV{VALUE}$1/' "$script"
    else
        printf '%s=%s\r\n' "$key" "$value" >>"$script"
    fi
}

pack() {
    "$build/bin/tarnwell-pack" "$1" -o "$2" --quiet "${@:3}" >>"$work/pack.log" 2>&1 ||
        fail "tarnwell-pack $1 failed: $(cat "$work/pack.log")"
}

# Starts an installer in the background, its output in the case's log.
start_installer() {
    wine_run "$@" >>"$work/wine.log" 2>&1 &
    program=$!
}

expect_visible() {
    window_shown "$1" || fail "$2"
}

# The first of ten white pixels in a row, in a line of pixels given as ImageMagick's text.
first_white_run() {
    awk -F'[,: ]+' -v along="$1" '
        / #FFFFFF / { if (run == 0) start = (along == "x") ? $1 : $2; if (++run == 10) { print start; exit } next }
        { run = 0 }'
}

# Where the client area of the main window begins inside its X window: the frame that wine draws
# has no run of white, the header at the client's top edge does.
client_origin() {
    local picture=$work/origin.png x= y= deadline=$((SECONDS + kTimeout))
    while :; do
        capture "$1" "$picture"
        y=$(convert "$picture" -crop "1x200+$(($(identify -format %w "$picture") / 2))+0" +repage -depth 8 \
            txt:- | first_white_run y)
        [ -n "$y" ] && x=$(convert "$picture" -crop "200x1+0+$((y + 4))" +repage -depth 8 txt:- | first_white_run x)
        [ -n "$x" ] && [ -n "$y" ] && break
        [ $SECONDS -lt $deadline ] || fail "cannot find the client area of window $1"
    done
    echo "$x $y"
}

# A click at X, Y of the main window's client area.
click() {
    local dx dy
    read -r dx dy <<<"$(client_origin "$1")"
    xdotool mousemove --window "$1" --sync $((dx + $2)) $((dy + $3)) click 1
}

shot() {
    capture "$1" "$work/$2.png"
}

# Every file and folder of the prefix's drive C: except wine's own Windows folder, files with size
# and time, and the lists of uninstall entries: what "nothing written" is compared by.
# The folders where the installers keep their journals stay once they are made; a journal left in
# them still shows.
kJournalPlaces='(ProgramData|users/[^/]+/AppData/Local)/Tarnwell(/Journals)?'

snapshot() {
    (cd "$WINEPREFIX/drive_c" &&
        find . -regextype posix-extended -path ./windows -prune -o -type d -regex "\./$kJournalPlaces" -o \
            -type d -printf '%y %p\n' -o -printf '%y %s %T@ %p\n' | sort) >"$1"
    reg_query "$kUninstallKey" >>"$1" || true
    reg_query "$kUserUninstallKey" >>"$1" || true
}

expect_same_snapshot() {
    snapshot "$work/after.txt"
    diff "$1" "$work/after.txt" >"$work/snapshot.diff" ||
        fail "the prefix changed:"$'\n'"$(cat "$work/snapshot.diff")"
}

reg_query() {
    local output code=0
    output=$(wine_run reg query "$1" 2>/dev/null) || code=$?
    printf '%s\n' "$output" | tr -d '\r' | sed 's/^ *//; s/  */ /g' | grep -v '^$'
    return $code
}

# Each installed ENTRY (payload names, backslashes) of FOLDER is byte-identical to the file packed
# from SOURCE and carries its modification time to the 100 ns that a file time holds.
expect_installed() {
    local source_folder=$1 folder entry from to
    folder=$(unix_path "$2")
    shift 2
    for entry; do
        from=$source_folder/${entry//\\//}
        to=$folder/${entry//\\//}
        [ -f "$to" ] || fail "'$entry' was not installed"
        cmp -s "$from" "$to" || fail "'$entry' differs from the packed file"
        [ "$(stat -c %.7Y "$from")" = "$(stat -c %.7Y "$to")" ] ||
            fail "'$entry' has the time $(stat -c %y "$to"), the packed file $(stat -c %y "$from")"
    done
}

# Nothing but the named entries (and the uninstaller's two files) in the installation folder.
expect_only() {
    local folder actual expected
    folder=$(unix_path "$1")
    shift
    actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
    expected=$(printf '%s\n' "$@" | tr '\\' / | sort)
    [ "$actual" = "$expected" ] || fail "the folder $1 holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}

# The data file, byte for byte: LINES joined with CR LF, no line end after the last.
expect_data_file() {
    local file=$1 expected
    shift
    expected=$(printf '%s\r\n' "$@")
    printf '%s' "${expected%$'\r'}" >"$work/expected.uns"
    cmp -s "$work/expected.uns" "$(unix_path "$file")" ||
        fail "the data file $file reads:"$'\n'"$(od -c "$(unix_path "$file")" | head -20)"
}

# The string values of a registry key as NAME=VALUE lines, read losslessly from an export (wine's
# reg query prints through the console's code page). Other values keep their exported form. A key
# named HKEY_LOCAL_MACHINE64\... is read in the machine's 64-bit view, which wine's regedit, a 32-bit
# program in a 64-bit prefix, does not see.
reg_values() {
    local file=$work/export.reg
    rm -f "$file"
    if [[ $1 == HKEY_LOCAL_MACHINE64\\* ]]; then
        wine_run reg export "HKEY_LOCAL_MACHINE${1#HKEY_LOCAL_MACHINE64}" "Z:${file//\//\\}" /reg:64 /y \
            >/dev/null 2>&1 && [ -s "$file" ] || return 1
    else
        wine_run regedit /E "Z:${file//\//\\}" "$1" >/dev/null 2>&1 && [ -s "$file" ] || return 1
    fi
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | perl -ne '
        next unless /^"((?:[^"\\]|\\.)*)"=(.*)$/;
        my ($name, $value) = ($1, $2);
        $name =~ s/\\(.)/$1/g;
        $value =~ s/\\(.)/$1/g if $value =~ s/^"(.*)"$/$1/;
        print "$name=$value\n";' | sort
}

# The uninstall entry holds exactly the values NAME=DATA given.
expect_uninstall_entry() {
    local key=$1 actual expected value
    shift
    actual=$(reg_values "${key/#HKLM/HKEY_LOCAL_MACHINE}") || fail "no uninstall entry $key"
    expected=$(for value; do echo "$value"; done | sort)
    [ "$actual" = "$expected" ] || fail "the entry $key holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}

# In a 64-bit prefix the key lies in the 32-bit view only: the native view has none of its name.
expect_in_32bit_view() {
    [ "${TARNWELL_WINEARCH:-win32}" = win64 ] || return 0
    local native=${1/\\Wow6432Node/}
    if wine_run reg query "$native" /reg:64 >/dev/null 2>&1; then fail "the key $native is in the 64-bit view"; fi
    wine_run reg query "$native" /reg:32 >/dev/null 2>&1 || fail "the 32-bit view has no key $native"
}

expect_no_key() {
    if reg_query "$1" >/dev/null; then fail "the key $1 exists"; fi
}

# A shortcut named NAME.lnk in FOLDER that starts TARGET.
expect_shortcut() {
    local lnk
    lnk=$(unix_path "$1\\$2.lnk")
    [ -f "$lnk" ] || fail "no shortcut $1\\$2.lnk"
    grep -qxF "$3" <<<"$(strings -a "$lnk")" || fail "the shortcut $2.lnk does not start $3"
    grep -qxF "$2" <<<"$(strings -a -el "$lnk")" || fail "the shortcut $2.lnk is not described as $2"
}

expect_no_shortcuts() {
    local found
    found=$(find "$WINEPREFIX/drive_c" -path "$WINEPREFIX/drive_c/windows" -prune -o -iname "$1.lnk" -print)
    [ -z "$found" ] || fail "shortcuts left: $found"
}

# The temporary "$$" files of a replacement never outlive it.
expect_no_temporaries() {
    local found
    found=$(find "$(unix_path "$1")" -name '*$$' 2>/dev/null)
    [ -z "$found" ] || fail "temporary files left: $found"
}

# Byte offset of the stored data of the archive entry NAME in an installer of the appended form.
entry_data_offset() {
    local file=$1 name=$2 size trailer archive end at name_length stored text
    size=$(stat -c %s "$file")
    trailer=$((size - 16))
    archive=$(od -An -tu4 -j $((trailer + 4)) -N4 "$file" | tr -d ' ')
    end=$((archive + $(od -An -tu4 -j $((trailer + 8)) -N4 "$file" | tr -d ' ')))
    at=$archive
    while [ $at -lt $end ]; do
        [ "$(od -An -tx4 -j $at -N4 "$file" | tr -d ' ')" != e1d2c3b4 ] || break
        stored=$(od -An -tu4 -j $((at + 4)) -N4 "$file" | tr -d ' ')
        name_length=$(od -An -tu4 -j $((at + 24)) -N4 "$file" | tr -d ' ')
        text=$(dd if="$file" bs=1 skip=$((at + 28)) count=$((2 * name_length)) status=none | iconv -f UTF-16LE -t UTF-8)
        if [ "$text" = "$name" ]; then
            echo $((at + 28 + 2 * name_length))
            return
        fi
        at=$((at + 28 + 2 * name_length + stored))
    done
    fail "no entry '$name' in $file"
}

# Renames an entry of an installer in place to a name of the same length: the packer refuses a
# script that names an entry which the payload lacks, and the record's CRC covers its data only.
rename_entry() {
    OLD=$2 NEW=$3 perl -0777 -pi -e '
        my ($old, $new) = map { join("\0", split(//, $_)) . "\0" } @ENV{qw(OLD NEW)};
        s/\Q$old\E/$new/ == 1 or die "no entry $ENV{OLD}\n"' "$1"
}

# Flips the bits of one byte of an entry's stored data, which its CRC then no longer matches.
corrupt_entry() {
    local file=$1 at old
    at=$(($(entry_data_offset "$file" "$2") + ${3:-0}))
    old=$(od -An -tu1 -j "$at" -N1 "$file" | tr -d ' ')
    printf "\\x$(printf %02x $((old ^ 0xFF)))" | dd of="$file" bs=1 seek="$at" conv=notrunc status=none
}

# Flips one bit of the Adler-32 that ends the zlib stream of entry NAME, in an installer of either
# form, and gives the record the CRC-32 of the changed bytes: a stream that a faulty packer or
# decoder damaged before its record was written, which only the stream's own check value tells.
damage_stream_check() {
    python3 - "$1" "$2" <<'PYTHON'
import struct, sys, zlib
path, name = sys.argv[1], sys.argv[2]
data = bytearray(open(path, 'rb').read())
named = struct.pack('<I', len(name)) + name.encode('utf-16-le')
at = data.find(named)
if at < 0 or data.find(named, at + 1) >= 0:
    sys.exit('no single entry ' + name)
record = at - 24
method, stored, size = struct.unpack_from('<III', data, record)
if method != 1 or stored == size:
    sys.exit(name + ' is not stored as a zlib stream')
start = at + len(named)
data[start + stored - 1] ^= 0x01
struct.pack_into('<I', data, record + 12, zlib.crc32(bytes(data[start:start + stored])))
open(path, 'wb').write(data)
PYTHON
}
