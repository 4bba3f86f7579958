# Installations that meet a fault: a full disk, a file held by another program, a damaged payload,
# a damaged installer, a registry that refuses the uninstall entry. Each ends by checking that nothing was lost and nothing left behind.

kFailed="The program could not be installed properly."
kCancelled="The installation was cancelled. Everything that it had done has been undone."
holder_pid=

# Types DIR over the text of the directory field, clicked into with the mouse: it lies 64 + 32
# units in from the left and 12 + 60 + 12 below the header's top, under its label. The field's text,
# copied out, shows that the keys went there.
choose_folder() {
    local copied
    click "$1" 200 120
    press "$1" End shift+Home
    type_text "$1" "$2"
    press "$1" shift+Home
    copied=$(copy_until "$1" text_is "$2" ctrl+c) || fail "the directory field holds '$copied', not '$2'"
}

# A 4 MiB disk T: whose last free page goes to the uninstaller: the program file, the first of the
# copy list, then meets a disk that is full to the last byte. (A disk with a little room left would
# take a part of the file: wine then reports a short write, code 29, which is never asked about.)
mount_full_disk() {
    local disk reserve
    mount_drive_t 4m
    # One page for the installation's journal, one for the data file, the uninstaller's pages; tmpfs
    # folders take none.
    reserve=$(((2 + ($(stat -c %s "$build/bin/_unsetup.exe") + 4095) / 4096) * 4096))
    head -c "$reserve" /dev/zero >"$disk/reserve"
    dd if=/dev/zero of="$disk/filler" bs=4096 status=none 2>/dev/null || true
    [ "$(df --output=avail -B1 "$disk" | tail -1 | tr -d ' ')" = 0 ] || fail "could not fill the disk"
    rm "$disk/reserve"
}

is_low_space_question() {
    [[ "$1" == *"The disk of"$'\n'"$2"$'\n'"has "*" free, and the installation needs "*"Continue anyway?"* &&
        "$1" == *"Continue   Cancel"* ]]
}

# The question before an installation that does not fit the disk of DIR, titled TITLE, over the
# window OWNER (none for an update): Continue, by its letter, goes on into the copy.
continue_past_low_space() {
    local title=$1 dir=$2 owner=${3:-} low
    low=$(wait_window "$title" $owner)
    copy_until "$low" is_low_space_question "$dir" ctrl+c >/dev/null || fail "no question about the space on $dir"
    press "$low" alt+o
    wait_gone "$low"
}

# Answers the Retry/Cancel QUESTION over the MAIN window with KEY; the installer then ends with an
# alert that reads MESSAGE and with exit code CODE.
answer_question() {
    local main=$1 question=$2 key=$3 message=$4 code=$5 end
    press "$question" "$key"
    wait_gone "$question"
    end=$(wait_window "Hello Setup" "$main" "$question")
    expect_alert "$end" "Hello Setup" "$message" OK
    press "$end" Return
    expect_exit "$code"
}

# Starts the installer SETUP for the folder DIR on drive T: through its main window, titled TITLE
# (Hello's unless given), past the question about the space, until its next question; leaves the
# windows' ids in main and question.
start_until_disk_question() {
    local title=${3:-Hello Setup}
    start_installer "$1"
    main=$(wait_window "$title")
    choose_folder "$main" "$2"
    press "$main" Return
    continue_past_low_space "$title" "$2" "$main"
    question=$(wait_window "$title" "$main")
}

disk_full_case() {
    local answer=$1 dir='T:\Hello' main question
    pack "$build/examples/hello" "$work/setup.exe"
    mount_full_disk
    start_until_disk_question "$work/setup.exe" "$dir"
    shot "$question" disk-full-question
    expect_alert "$question" "Hello Setup" "There is no space on the destination disk.

You can try to delete some unused files and press the Retry button or cancel installation by pressing the Cancel button." "Retry   Cancel"
    if [ "$answer" = retry ]; then
        rm "$work/disk/filler"
        # R is Retry's keyboard letter, C Cancel's.
        answer_question "$main" "$question" r "Installation completed successfully." 0
        expect_hello_installed "$build/examples/hello" en "$dir" yes
    else
        answer_question "$main" "$question" c "$kCancelled" 1
        [ "$(ls -A "$work/disk")" = filler ] || fail "left on the disk: $(ls -A "$work/disk")"
        expect_no_key "$kHelloKey"
        expect_no_shortcuts Hello
    fi
}

case_disk_full_retry() {
    disk_full_case retry
}

case_disk_full_cancel() {
    disk_full_case cancel
}

# Another program holds FILE open without sharing until hold_release.
hold_file() {
    local deadline=$((SECONDS + kTimeout))
    wine_run "$holder" "$1" 'C:\held.ready' 'C:\held.release' >>"$work/holder.log" 2>&1 &
    holder_pid=$!
    until [ -e "$(unix_path 'C:\held.ready')" ]; do
        kill -0 "$holder_pid" 2>/dev/null || fail "the file holder could not open $1"
        [ $SECONDS -lt $deadline ] || fail "the file holder did not start"
        sleep 0.2
    done
}

hold_release() {
    local deadline=$((SECONDS + kTimeout))
    touch "$(unix_path 'C:\held.release')"
    while kill -0 "$holder_pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the file holder did not end"
        sleep 0.2
    done
    wait "$holder_pid" || fail "the file holder failed"
    holder_pid=
    rm -f "$(unix_path 'C:\held.ready')" "$(unix_path 'C:\held.release')"
}

# An earlier hello.exe, running (held open without sharing) while the installer replaces it.
in_use_case() {
    local answer=$1 target="$kHelloDir\\hello.exe" main question
    pack "$build/examples/hello" "$work/setup.exe"
    mkdir -p "$(unix_path "$kHelloDir")"
    printf 'an earlier hello\r\n' >"$(unix_path "$target")"
    cp -p "$(unix_path "$target")" "$work/earlier-hello.exe"
    hold_file "$target"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" Return
    question=$(wait_window "Hello Setup" "$main")
    shot "$question" in-use-question
    expect_alert "$question" "Hello Setup" "The file \"$target\"
is currently in use, or you do not have write access to the directory.

Please close all programs and press the Retry button or cancel installation by pressing the Cancel button." "Retry   Cancel"
    if [ "$answer" = retry ]; then
        hold_release
        answer_question "$main" "$question" Return "Installation completed successfully." 0
        expect_hello_installed "$build/examples/hello" en "$kHelloDir" yes
    else
        answer_question "$main" "$question" Escape "$kCancelled" 1
        hold_release
        # The held file could be neither replaced nor removed: the earlier program is all that stays.
        expect_only "$kHelloDir" hello.exe
        cmp -s "$work/earlier-hello.exe" "$(unix_path "$target")" || fail "the earlier hello.exe was changed"
        expect_no_key "$kHelloKey"
        expect_no_shortcuts Hello
    fi
}

case_in_use_retry() {
    in_use_case retry
}

case_in_use_cancel() {
    in_use_case cancel
}

# A payload that fails half-way through the copy: everything written is taken back, and what the
# user had in the folder before stays.
rollback_case() {
    local kind=$1 folder=$work/payload main failure reason='Corrupted file "data\greeting.txt".'
    copy_example hello "$folder"
    if [ "$kind" = missing ]; then
        set_script_key "$folder" copy-files 'hello.exe|readme.txt|docs\missing.txt|licence.txt|data\*'
        mkdir -p "$folder/docs"
        printf 'gone\r\n' >"$folder/docs/missing.txt"
        reason='"docs\missing.txt" not found.'
    fi
    pack "$folder" "$work/setup.exe" --form append
    if [ "$kind" = corrupted ]; then
        corrupt_entry "$work/setup.exe" 'data\greeting.txt'
    elif [ "$kind" = missing ]; then
        rename_entry "$work/setup.exe" 'docs\missing.txt' 'docs\mislaid.txt'
    fi
    mkdir -p "$(unix_path "$kHelloDir\\data")"
    printf 'my notes\r\n' >"$(unix_path "$kHelloDir\\notes.txt")"
    printf 'mine\r\n' >"$(unix_path "$kHelloDir\\data\\mine.txt")"
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" Return
    failure=$(wait_window "Hello Setup" "$main")
    shot "$failure" failure-message
    # The failure names the entry and what was wrong with it.
    expect_alert "$failure" "Hello Setup" "$kFailed

$reason" OK
    press "$failure" Return
    expect_exit 4
    expect_same_snapshot "$work/before.txt"
}

# A stream whose record CRC is right but whose own check value is not, in both forms: refused as a
# corrupted file before anything of it stays, as a changed byte is.
case_damaged_stream() {
    local form
    for form in resource append; do
        pack "$build/examples/hello" "$work/setup-$form.exe" --form "$form"
        damage_stream_check "$work/setup-$form.exe" readme.txt || fail "cannot damage the $form form"
        expect_refused_as_corrupted "$work/setup-$form.exe" readme.txt
    done
}

# The installer EXE, started through its main window, stops at the damaged entry NAME: the failure
# names it, and the prefix is as it was.
expect_refused_as_corrupted() {
    local main failure
    snapshot "$work/before.txt"
    start_installer "$1"
    main=$(wait_window "Hello Setup")
    press "$main" Return
    failure=$(wait_window "Hello Setup" "$main")
    expect_alert "$failure" "Hello Setup" "$kFailed

Corrupted file \"$2\"." OK
    press "$failure" Return
    expect_exit 4
    expect_same_snapshot "$work/before.txt"
}

case_corrupted_entry() {
    rollback_case corrupted
}

case_missing_entry() {
    rollback_case missing
}

# The list of installed programs made volatile: the registry refuses the lasting key of Hello's entry
# below it. The alert and the log name the key and the registry's reason; the rollback leaves the
# prefix as it was.
case_registration_fails() {
    local main alert failure log=$work/setup.log message entries
    message="Failed to register the uninstall program.
HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello

Its parent key is temporary and cannot hold lasting keys."
    pack "$build/examples/hello" "$work/setup.exe"
    wine_run "$volatile_key" HKLM "${kUninstallKey#HKLM\\}" >>"$work/wine.log" 2>&1 ||
        fail "the list of installed programs could not be made volatile"
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe" "/LOG=Z:${log//\//\\}"
    main=$(wait_window "Hello Setup")
    press "$main" Return
    alert=$(wait_window "Hello Setup" "$main")
    shot "$alert" registration-failed
    expect_alert "$alert" "Hello Setup" "$message" OK
    press "$alert" Return
    wait_gone "$alert"
    failure=$(wait_window "Hello Setup" "$main" "$alert")
    expect_alert "$failure" "Hello Setup" "$kFailed" OK
    press "$failure" Return
    expect_exit 4
    # The log indents the further lines of an entry, the empty one too.
    entries=$(tr -d '\r' <"$log" | sed -E 's/^[0-9-]{10} [0-9:]{8} //')
    [[ $entries == *$'\n'"message: ${message//$'\n'/$'\n'    }"$'\n'* ]] ||
        fail "the log does not tell the failure:"$'\n'"$entries"
    expect_same_snapshot "$work/before.txt"
    expect_no_shortcuts Hello
}

# Installers whose payload cannot be found: the start-up failure, in Polish because no script was
# read, naming the installer itself.
case_damaged_installer() {
    local variant exe archive size alert second old title="Nieudane uruchomienie programu Tarnwell."
    pack "$build/examples/hello" "$work/setup.exe" --form append
    size=$(stat -c %s "$work/setup.exe")
    archive=$(od -An -tu4 -j $((size - 12)) -N4 "$work/setup.exe" | tr -d ' ')
    for variant in without-trailer truncated stored-size; do
        exe=$work/$variant.exe
        cp "$work/setup.exe" "$exe"
        case $variant in
        without-trailer) truncate -s $((size - 16)) "$exe" ;;
        truncated) truncate -s $((archive + (size - 16 - archive) / 2)) "$exe" ;;
        *)
            # One bit of the second record's storedSize (the first is the script): the walk no
            # longer meets the end record, where it once ended early and the installation of what
            # stood before the damage passed for complete.
            second=$((archive + 28 + 2 * $(od -An -tu4 -j $((archive + 24)) -N4 "$exe" | tr -d ' ') +
                $(od -An -tu4 -j $((archive + 4)) -N4 "$exe" | tr -d ' ')))
            old=$(od -An -tu1 -j $((second + 6)) -N1 "$exe" | tr -d ' ')
            printf "\\x$(printf %02x $((old ^ 1)))" | dd of="$exe" bs=1 seek=$((second + 6)) conv=notrunc status=none
            ;;
        esac
        snapshot "$work/before.txt"
        start_installer "$exe"
        alert=$(wait_window "$title")
        shot "$alert" "$variant"
        expect_alert "$alert" "$title" "Uszkodzony plik \"Z:${exe//\//\\}\"." OK
        press "$alert" Return
        expect_exit 3
        expect_same_snapshot "$work/before.txt"
    done
}
