# Installations killed at random moments, as a power cut or the task manager ends them: a
# reinstallation of Hello 2.0 over 1.0, an update, and a reinstallation that fails late and is killed
# while it runs or rolls back. After each kill comes, in turn, the registered uninstaller, the same
# after a kill that left a copy of the uninstaller aside (it finishes the journal from its copy in the
# temporary folder), and the next installer. Afterwards the installation is exactly version 1.0 or
# 2.0, or nothing of it is left after an uninstall, and no journal and no file moved aside is left
# anywhere on drive C:, wherever the installer keeps them. The moments come from a seed that the
# case prints; TARNWELL_KILL_SEED repeats a series.
# Each series runs in three parts, a case of its own each, which run side by side: the kills of a
# part, and the follower of each, are those that they would be in the whole series.

kKills=${TARNWELL_KILLS:-24}
kParts=3
kFollowers=(uninstaller copy installer)
# The killed runs run for 10 ms of every 80: Hello's few files then take long enough to be killed
# at any step.
kPause=0.07

# Every journal and every file moved aside on drive C: (wine's Windows folder aside) and on the
# case's own drive T:, if it has one.
leftovers() {
    local tops=("$WINEPREFIX/drive_c")
    [ ! -d "$work/disk" ] || tops+=("$work/disk")
    find "${tops[@]}" -path "$WINEPREFIX/drive_c/windows" -prune -o -type f \( -iname '*.journal' -o -name '*$old' \) \
        -print | sort
}

# The number of records in every journal there is.
journal_lines() {
    leftovers | grep -i '\.journal$' | tr '\n' '\0' | xargs -0 -r cat | wc -l
}

# Waits until the journals hold more than RECORDS records.
wait_journal_past() {
    local deadline=$((SECONDS + kTimeout))
    until [ "$(journal_lines)" -gt "$1" ]; do
        program_running || fail "the installer ended before its journal held more than $1 records"
        [ $SECONDS -lt $deadline ] || fail "the journal held no more than $1 records for $kTimeout s"
        sleep 0.01
    done
}

expect_no_leftovers() {
    local found
    found=$(leftovers)
    [ -z "$found" ] || fail "$1 left:"$'\n'"$found"
}

# Hello as it stands, in FILE: every folder and file of its folder with mode, DOS attributes, size,
# modification time to the nanosecond and bytes, its two shortcuts and its uninstall entry. With
# "loose", what every run writes anew is compared without its times: the data file's time, the
# shortcuts by their texts, and the entry without the date of installation.
hello_state() {
    local file=$1 loose=${2:-}
    python3 - "$(unix_path "$kHelloDir")" "$(unix_path "$kStartMenu\\Hello.lnk")" \
        "$(unix_path "$kDesktop\\Hello.lnk")" "$loose" >"$file" <<'PY'
import hashlib, os, re, sys
top, shortcuts, loose = sys.argv[1], sys.argv[2:4], sys.argv[4] == "loose"
written_anew = {"/Hello.uns"}
def attributes(path):
    try:
        return os.getxattr(path, "user.DOSATTRIB", follow_symlinks=False).hex()
    except OSError:
        return "-"
def digest(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()
if not os.path.exists(top):
    print("no folder")
for folder, subfolders, files in os.walk(top):
    subfolders.sort()
    info = os.lstat(folder)
    print("folder", oct(info.st_mode), attributes(folder), folder[len(top):] or "/", sep="\t")
    for name in sorted(files):
        path = os.path.join(folder, name)
        relative = path[len(top):]
        info = os.lstat(path)
        time = "-" if loose and relative in written_anew else info.st_mtime_ns
        print("file", oct(info.st_mode), attributes(path), info.st_size, time, digest(path), relative, sep="\t")
for path in shortcuts:
    if not os.path.exists(path):
        print("no shortcut", os.path.basename(os.path.dirname(path)), sep="\t")
        continue
    info = os.lstat(path)
    where = os.path.basename(os.path.dirname(path))
    if loose:
        # A link made anew holds the times of its target and of the folders on the way: it is
        # compared by its texts, the target's path and the description among them.
        data = open(path, "rb").read()
        texts = re.findall(rb"[\w .:\\]{5,}", data) + re.findall(rb"(?:[\w .:\\]\0){5,}", data)
        print("shortcut", "-", hashlib.sha256(b"\n".join(texts)).hexdigest(), where, sep="\t")
    else:
        print("shortcut", info.st_mtime_ns, digest(path), where, sep="\t")
PY
    { reg_values "${kHelloKey/#HKLM/HKEY_LOCAL_MACHINE}" || echo "no uninstall entry"; } |
        if [ "$loose" = loose ]; then grep -v '^InstallDate='; else cat; fi >>"$file"
}

expect_state() {
    local expected=$1 what=$2 loose=${3:-}
    hello_state "$work/state.txt" $loose
    diff "$expected" "$work/state.txt" >"$work/state.diff" ||
        fail "$what: Hello is not as expected:"$'\n'"$(cat "$work/state.diff")"
}

# Version 1.0 installed silently, with one file of it read-only, as its state in work/v1.txt.
install_version_1() {
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 0
    chmod a-w "$(unix_path "$kHelloDir\\readme.txt")"
    hello_state "$work/v1.txt"
}

uninstall_registered_hello() {
    run_registered "$kHelloKey" QuietUninstallString 0
    wait_folder_gone "$kHelloDir"
    expect_nothing_of_hello
}

# The run of the series' kind of 2.0 over 1.0: its arguments, and the exit code it ends with when
# nothing stops it.
kill_run_arguments=()
kill_run_code=0

start_version_2() {
    start_installer "$work/setup-v2.exe" "${kill_run_arguments[@]}"
}

# Starts the run of 2.0, slowed, and returns once its journal is seen. A run that ended before it
# could be caught, or before its journal was seen, went through whole: the series' start is made
# again (version 1.0 installed, or still there after a failed run) and the run started anew.
start_journalled_version_2() {
    local attempt deadline
    for attempt in 1 2 3 4 5; do
        start_version_2
        if slow_down "$work/setup-v2.exe" "$kPause"; then
            deadline=$((SECONDS + kTimeout))
            until [[ $(leftovers) == *.journal* ]]; do
                program_running || break
                [ $SECONDS -lt $deadline ] || fail "the run of 2.0 made no journal within $kTimeout s"
                sleep 0.005
            done
            ! program_running || return 0
            stop_slowing
        fi
        expect_exit "$kill_run_code"
        if [ "$kill_run_code" = 0 ]; then
            uninstall_registered_hello
            install_version_1
        fi
    done
    fail "the run of 2.0 ended five times before its journal was seen"
}

# Watches a slowed run of 2.0 to its end and keeps the milliseconds from the journal's first
# appearance to when the uninstaller was first seen kept aside, to when the last journal was gone,
# and to the run's end: the spans that the kills are spread over.
span_aside=0
span_gone=0
span_end=0

measure_run() {
    local start aside=0 gone=0 now found
    start_journalled_version_2
    start=$(date +%s%3N)
    while program_running; do
        now=$(date +%s%3N)
        found=$(leftovers)
        [ "$aside" != 0 ] || [[ $found != *_unsetup.exe.*\$old* ]] || aside=$now
        [ "$gone" != 0 ] || [[ $found == *.journal* ]] || gone=$now
        sleep 0.005
    done
    now=$(date +%s%3N)
    expect_exit "$kill_run_code"
    stop_slowing
    # A glance that missed the uninstaller aside, or the journal's end, spreads the kills wider.
    [ "$aside" != 0 ] || aside=$start
    [ "$gone" != 0 ] || gone=$now
    span_aside=$((aside - start)) span_gone=$((gone - start)) span_end=$((now - start))
}

# Kills the slowed run of 2.0 at a moment between FROM and TO milliseconds after its journal
# appeared, drawn from the series' random numbers, and keeps the moment.
kill_moment=0

kill_version_2_between() {
    local from=$1 to=$2 delay
    delay=$((from + (RANDOM * 32768 + RANDOM) % (to - from + 1)))
    start_journalled_version_2
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    # Ended where the slowing left it: running or stopped, never let go first.
    kill "$slower_pid" 2>/dev/null || true
    kill_installer
    stop_slowing
    kill_moment=$delay
}

# What the kill left, in a few words for the series' log.
kill_left() {
    local found
    found=$(leftovers)
    if [ -z "$found" ]; then
        echo "no journal"
    elif [[ $found == *_unsetup.exe.*\$old* ]]; then
        echo "a journal and the uninstaller kept aside"
    else
        echo "a journal"
    fi
}

# Part PART of the series of KIND (reinstall, update or rollback): a reference run of 2.0, then its
# share of the kKills runs killed at random moments, each followed in turn by one of kFollowers.
kill_series() {
    local kind=$1 part=$2 seed=${TARNWELL_KILL_SEED:-$(date +%s%N | cut -c 10-18)} kill follower left
    local first=$(((part - 1) * kKills / kParts + 1)) last=$((part * kKills / kParts))
    RANDOM=$seed
    echo "kill series $kind, kills $first to $last: seed $seed (TARNWELL_KILL_SEED=$seed repeats it)"
    pack "$build/examples/hello" "$work/setup.exe"
    pack_hello_2
    case $kind in
    reinstall) kill_run_arguments=(/S) kill_run_code=0 ;;
    update) kill_run_arguments=(--UPDATE "$kHelloDir") kill_run_code=0 ;;
    rollback) kill_run_arguments=(/S) kill_run_code=4 ;;
    esac
    install_version_1
    [ "$kind" != rollback ] || hold_file "$kHeld"
    measure_run
    if [ "$kind" = rollback ]; then
        expect_state "$work/v1.txt" "the failed run"
    else
        hello_state "$work/v2.txt" loose
    fi
    echo "the slowed run: the uninstaller aside after $span_aside ms, the journal gone after $span_gone ms, the end after $span_end ms"

    for ((kill = first; kill <= last; kill++)); do
        follower=${kFollowers[(kill - 1) % ${#kFollowers[@]}]}
        if [ "$follower" = copy ]; then
            kill_version_2_between "$span_aside" "$span_gone"
        else
            kill_version_2_between 0 "$span_end"
        fi
        left=$(kill_left)
        echo "kill $kill after $kill_moment ms left $left; then the $follower"
        if [ "$follower" = copy ] && [ "$left" != "a journal and the uninstaller kept aside" ]; then
            echo "    (the kill missed the span in which the uninstaller was aside)"
        fi
        case $follower in
        uninstaller | copy)
            [ "$kind" != rollback ] || hold_release
            uninstall_registered_hello
            ;;
        installer)
            start_version_2
            expect_exit_unseen "$kill_run_code"
            if [ "$kind" = rollback ]; then
                expect_state "$work/v1.txt" "kill $kill, then the next installer"
                hold_release
            else
                expect_state "$work/v2.txt" "kill $kill, then the next installer" loose
            fi
            uninstall_registered_hello
            ;;
        esac
        expect_no_leftovers "kill $kill, then the $follower,"
        [ $kill = "$last" ] && break
        install_version_1
        [ "$kind" != rollback ] || hold_file "$kHeld"
    done
}

# The cases kills-during-KIND-PART.
for kind in reinstall update rollback; do
    for ((part = 1; part <= kParts; part++)); do
        eval "case_kills_during_${kind}_$part() { kill_series $kind $part; }"
    done
done
unset kind part
