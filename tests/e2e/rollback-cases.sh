# Reinstallations and updates over a working installation that fail, are cancelled or are killed
# half-way, and an installation whose name another program has: afterwards the prefix is as it was,
# file for file (bytes, times, attributes), in the uninstall entries and in the shortcuts.

kHeld="$kHelloDir\\data\\greeting.txt"

# Everything that a run may change, for an exact comparison: every file under drive C: (wine's
# Windows folder aside) and the folders given, with bytes, modification time to the nanosecond,
# mode and wine's DOS attributes; every folder with its mode and attributes (a folder's own time
# changes with any rename inside it, on Windows too); and the registry export of both lists of
# installed programs. The shortcuts are files of drive C:.
full_snapshot() {
    local file=$1 hive export
    shift
    python3 - "$kJournalPlaces" "$WINEPREFIX/drive_c" "$@" >"$file" <<'PY'
import hashlib, os, re, sys
places = re.compile(sys.argv.pop(1))
def attributes(path):
    try:
        return os.getxattr(path, "user.DOSATTRIB", follow_symlinks=False).hex()
    except OSError:
        return "-"
for top in sys.argv[1:]:
    for folder, subfolders, files in os.walk(top):
        if folder == os.path.join(sys.argv[1], "windows"):
            subfolders[:] = []
            continue
        subfolders.sort()
        info = os.lstat(folder)
        if top != sys.argv[1] or not places.fullmatch(os.path.relpath(folder, top)):
            print("folder", oct(info.st_mode), attributes(folder), folder[len(top):] or "/", sep="\t")
        for name in sorted(files):
            path = os.path.join(folder, name)
            info = os.lstat(path)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            print("file", oct(info.st_mode), attributes(path), info.st_size, info.st_mtime_ns, digest,
                  path[len(top):], sep="\t")
PY
    for hive in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
        export=$work/snapshot-$hive.reg
        rm -f "$export"
        wine_run regedit /E "Z:${export//\//\\}" "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" \
            >/dev/null 2>&1 || true
        echo "registry $hive" >>"$file"
        [ ! -s "$export" ] || iconv -f UTF-16 -t UTF-8 "$export" | tr -d '\r' >>"$file"
    done
    # In a 64-bit prefix wine's regedit is a 32-bit program and sees the machine's 32-bit view only;
    # 64-bit programs register in the other one.
    [ "${TARNWELL_WINEARCH:-win32}" = win64 ] || return 0
    export=$work/snapshot-native.reg
    rm -f "$export"
    wine_run reg export 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
        "Z:${export//\//\\}" /reg:64 /y >/dev/null 2>&1 || true
    echo "registry HKEY_LOCAL_MACHINE, 64-bit view" >>"$file"
    [ ! -s "$export" ] || iconv -f UTF-16 -t UTF-8 "$export" | tr -d '\r' >>"$file"
}

expect_same_prefix() {
    local before=$1
    shift
    full_snapshot "$work/after-full.txt" "$@"
    diff "$before" "$work/after-full.txt" >"$work/prefix.diff" ||
        fail "the prefix changed:"$'\n'"$(cat "$work/prefix.diff")"
}

# Hello 1.0 installed in DIR through the main window, with one file of it read-only.
install_hello_into() {
    local dir=$1 main done
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    [ "$dir" = "$kHelloDir" ] || choose_folder "$main" "$dir"
    press "$main" Return
    done=$(wait_window "Hello Setup" "$main")
    expect_alert "$done" "Hello Setup" "Installation completed successfully." OK
    press "$done" Return
    expect_exit 0
    chmod a-w "$(unix_path "$dir\\readme.txt")"
}

# Hello 2.0: every file changed and newer.
pack_hello_2() {
    local folder=$work/v2 file
    rm -rf "$folder"
    copy_example hello "$folder"
    for file in readme.txt licence.txt data/colours.ini data/greeting.txt; do
        printf 'Changed in version 2.0.\r\n' >>"$folder/$file"
    done
    printf 'version 2.0' >>"$folder/hello.exe"
    set_script_key "$folder" version 2.0
    find "$folder" -type f -exec touch -d "2033-04-05 06:07:08.9" {} +
    pack "$folder" "$work/setup-v2.exe"
}

# Fills drive T: but for the pages that the new data file and the new uninstaller take, and
# JOURNAL_PAGES more (none: the journal is kept on C:). The copy of the earlier uninstaller that a
# reinstallation keeps aside takes the new one's pages, whose write then meets a full disk; the files
# moved aside keep theirs.
fill_disk_for_uninstaller() {
    local disk=$work/disk reserve
    reserve=$(((1 + ${1:-0} + ($(stat -c %s "$build/bin/_unsetup.exe") + 4095) / 4096) * 4096))
    head -c "$reserve" /dev/zero >"$disk/reserve"
    dd if=/dev/zero of="$disk/filler" bs=4096 status=none 2>/dev/null || true
    [ "$(df --output=avail -B1 "$disk" | tail -1 | tr -d ' ')" = 0 ] || fail "could not fill the disk"
    rm "$disk/reserve"
}

kDiskFullQuestion="There is no space on the destination disk.

You can try to delete some unused files and press the Retry button or cancel installation by pressing the Cancel button."

in_use_question() {
    printf 'The file "%s"\nis currently in use, or you do not have write access to the directory.\n\nPlease close all programs and press the Retry button or cancel installation by pressing the Cancel button.' "$1"
}

# Starts Hello 2.0 for the folder DIR (ARGUMENTS: none for the window, or the update switch and
# folder), waits for its Retry/Cancel question and checks that it reads QUESTION. Leaves the ids of
# the main window (empty for an update) and of the question in main and question. A disk that is
# full asks first whether to go on at all.
start_until_question() {
    local dir=$1 question_text=$2
    shift 2
    main=
    start_installer "$work/setup-v2.exe" "$@"
    if [ $# -eq 0 ]; then
        main=$(wait_window "Hello Setup")
        [ "$dir" = "$kHelloDir" ] || choose_folder "$main" "$dir"
        press "$main" Return
    fi
    [ "$question_text" != "$kDiskFullQuestion" ] || continue_past_low_space "Hello Setup" "$dir" $main
    question=$(wait_window "Hello Setup" $main)
    expect_alert "$question" "Hello Setup" "$question_text" "Retry   Cancel"
}

# Cancel in the question; a reinstallation then says that it was cancelled and undone, an update
# says nothing.
cancel_question() {
    local end
    press "$question" Escape
    wait_gone "$question"
    if [ -n "$main" ]; then
        end=$(wait_window "Hello Setup" "$main" "$question")
        expect_alert "$end" "Hello Setup" "$kCancelled" OK
        press "$end" Return
    fi
    expect_exit 1
}

case_reinstall_in_use_cancel() {
    install_hello_into "$kHelloDir"
    pack_hello_2
    full_snapshot "$work/before-full.txt"
    hold_file "$kHeld"
    start_until_question "$kHelloDir" "$(in_use_question "$kHeld")"
    cancel_question
    hold_release
    expect_same_prefix "$work/before-full.txt"
}

case_reinstall_disk_full_cancel() {
    local dir='T:\Hello' disk
    mount_drive_t 4m
    install_hello_into "$dir"
    pack_hello_2
    fill_disk_for_uninstaller
    full_snapshot "$work/before-full.txt" "$work/disk"
    start_until_question "$dir" "$kDiskFullQuestion"
    cancel_question
    expect_same_prefix "$work/before-full.txt" "$work/disk"
}

case_update_in_use() {
    install_hello_into "$kHelloDir"
    pack_hello_2
    full_snapshot "$work/before-full.txt"
    hold_file "$kHeld"
    start_until_question "$kHelloDir" "$(in_use_question "$kHeld")" --UPDATE "$kHelloDir"
    cancel_question
    hold_release
    expect_same_prefix "$work/before-full.txt"
}

case_update_disk_full() {
    local dir='T:\Hello' disk
    mount_drive_t 4m
    install_hello_into "$dir"
    pack_hello_2
    fill_disk_for_uninstaller
    full_snapshot "$work/before-full.txt" "$work/disk"
    start_until_question "$dir" "$kDiskFullQuestion" --UPDATE "$dir"
    cancel_question
    expect_same_prefix "$work/before-full.txt" "$work/disk"
}

# The installer's own processes (wine's loader among them), ended at once as a power cut or the
# task manager would end them.
kill_installer() {
    local pid
    for pid in $(descendants "$program"); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    kill -KILL "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=
}

# Killed while the question stands, half-way through: the data file, the uninstaller and the first
# files are version 2.0 by then. The next run, stopped by the same held file, must first finish
# the killed run's rollback and then undo its own: the prefix is then as before. Without the held
# file, the run after it installs version 2.0 whole.
case_killed_install_then_next_run() {
    local journal
    install_hello_into "$kHelloDir"
    pack_hello_2
    full_snapshot "$work/before-full.txt"
    hold_file "$kHeld"
    start_until_question "$kHelloDir" "$(in_use_question "$kHeld")"
    kill_installer
    wait_gone "$question"
    journal=$(compgen -G "$(unix_path 'C:\ProgramData\Tarnwell\Journals')/*.journal") ||
        fail "the killed run left no journal"
    cmp -s "$work/v2/hello.exe" "$(unix_path "$kHelloDir\\hello.exe")" ||
        fail "the killed run had not come to hello.exe: the case kills it too early"

    start_desktop next
    start_until_question "$kHelloDir" "$(in_use_question "$kHeld")"
    cancel_question
    hold_release
    expect_same_prefix "$work/before-full.txt"

    start_installer "$work/setup-v2.exe"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_installed "$work/v2" "$kHelloDir" "${kEnglishEntries[@]}"
    expect_only "$kHelloDir" "${kEnglishEntries[@]}" _unsetup.exe Hello.uns
}

# Killed half-way through a reinstallation that had moved the uninstaller aside: the registered
# uninstaller cannot put back its own file while it runs, so its copy in the temporary folder
# finishes the killed run's journal first. Then nothing of Hello is left, neither the journal nor a
# file moved aside.
case_killed_install_then_uninstall() {
    install_hello_into "$kHelloDir"
    pack_hello_2
    hold_file "$kHeld"
    start_until_question "$kHelloDir" "$(in_use_question "$kHeld")"
    kill_installer
    wait_gone "$question"
    hold_release
    compgen -G "$(unix_path "$kHelloDir")/_unsetup.exe.*\$old" >/dev/null ||
        fail "the killed run had not moved the uninstaller aside: the case kills it too early"
    run_registered "$kHelloKey" QuietUninstallString 0
    wait_folder_gone "$kHelloDir"
    expect_no_key "$kHelloKey"
    expect_no_shortcuts Hello
}

# Another program called Hello, installed elsewhere: an installation of this Hello into a folder of
# its own refuses to begin, naming the other one's folder, and touches nothing.
case_same_name_elsewhere() {
    local main alert
    install_hello_into "$kHelloDir"
    mkdir -p "$(unix_path 'C:\Apps')"
    full_snapshot "$work/before-full.txt"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    choose_folder "$main" 'C:\Apps\Hello'
    press "$main" Return
    alert=$(wait_window "Hello Setup" "$main")
    expect_alert "$alert" "Hello Setup" "Another program of this name is installed in
$kHelloDir\\

Uninstall it first or choose its folder." OK
    press "$alert" Return
    expect_exit 4
    expect_same_prefix "$work/before-full.txt"
}

# Every journal on drive C: and on drive T:, each record of it whole: a line of a kind the journal
# writes, with that kind's fields, ended by its line end.
expect_whole_records() {
    python3 - "$WINEPREFIX/drive_c" "$work/disk" <<'PY' || fail "a journal holds a record that is not whole"
import os, sys
fields = {"folder": 2, "new": 2, "kept": 3, "key": 4, "done": 1}
for top in sys.argv[1:]:
    for folder, subfolders, files in os.walk(top):
        subfolders[:] = [name for name in subfolders if os.path.join(folder, name) != os.path.join(top, "windows")]
        for name in files:
            if not name.lower().endswith(".journal"):
                continue
            data = open(os.path.join(folder, name), "rb").read()
            lines = data.split(b"\r\n")
            if lines[-1] != b"":
                sys.exit("%s ends in a record without its line end: %r" % (name, lines[-1]))
            for line in lines[:-1]:
                parts = line.split(b"\t")
                if fields.get(parts[0].decode("utf-8", "replace")) != len(parts):
                    sys.exit("%s holds the record %r" % (name, line))
PY
}

# Forty empty files with long names, first in the copy list: they take no pages of drive T:, and
# their records take the journal past its first page.
pack_hello_with_records() {
    local folder=$work/records-payload i
    copy_example hello "$folder"
    mkdir "$folder/records"
    for ((i = 10; i < 50; i++)); do
        : >"$folder/records/an empty file whose long name takes the journal past its first page $i.txt"
    done
    set_script_key "$folder" copy-files 'records\*|hello.exe|readme.txt|licence.txt|data\*'
    pack "$folder" "$work/setup.exe"
}

# A full disk meets a record of the journal: the disk takes a part of it, the part is cut off again
# and the user is asked. Retry once there is room writes the record whole on a line of its own; the
# run is then killed, and the next run finishes the journal and installs Hello whole.
case_torn_record_retry_kill() {
    local dir='T:\Hello' main question records
    mount_drive_t 4m
    # The journals' place for all users on drive T: too, so that the full disk meets the journal.
    mkdir "$work/disk/ProgramData"
    wine_run reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
        /v 'Common AppData' /t REG_EXPAND_SZ /d 'T:\ProgramData' /f >/dev/null 2>&1 ||
        fail "could not move the journals' place to drive T:"
    pack_hello_with_records
    fill_disk_for_uninstaller 1
    start_until_disk_question "$work/setup.exe" "$dir"
    expect_alert "$question" "Hello Setup" "$kDiskFullQuestion" "Retry   Cancel"
    expect_whole_records
    records=$(journal_lines)
    echo "at the question the journals held $records records:" $(leftovers | grep -i '\.journal$' | tr '\n' '\0' | xargs -0 -r stat -c '%s bytes (%n)')
    rm "$work/disk/filler"
    slow_down "$work/setup.exe" 0.07
    press "$question" r
    # The record asked about and the next one.
    wait_journal_past $((records + 1))
    kill "$slower_pid" 2>/dev/null || true
    kill_installer
    stop_slowing
    expect_whole_records

    start_installer "$work/setup.exe" /S "/D=$dir"
    expect_exit_unseen 0
    expect_installed "$work/records-payload" "$dir" hello.exe readme.txt licence.txt 'data\colours.ini' 'data\greeting.txt'
    [ "$(find "$(unix_path "$dir\\records")" -type f | wc -l)" = 40 ] || fail "the empty files were not all installed"
    expect_no_leftovers "the killed run's journal, finished by the next run,"
}
