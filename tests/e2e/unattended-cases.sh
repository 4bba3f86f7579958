# Unattended installations, driven as package managers and deployment tools drive installers: the
# switches on the command line, the exit code, the registered uninstall commands run as they stand,
# and never a window.

kUsageEnglish="Switches (in any case):
/S – install without any window, with the script's choices
/D=folder – the destination; the last switch, without quotes
/ALLUSERS – install for all users
/CURRENTUSER – install for the current user
--UPDATE folder – refresh the files of the installation in the folder, without a window; in quotes when it holds blanks
/ALLOWDOWNGRADE – let an older version replace a newer one
/ALLOWSHAREDFOLDER – install for all users into an existing folder that other users can change
/RUN – start the program after an installation without a window (/S, --UPDATE)
/LOG=file – write the course of the installation to a file (UTF-8)
/? – this help

Exit codes: 0 installed, 1 cancelled by the user, 2 bad command line, 3 damaged installer, 4 installation failed (rolled back), 5 another installation running, 6 administrator rights refused or not available, 7 a newer version is installed (nothing done), 8 the --UPDATE folder holds no installation of the program (nothing done), 9 the folder may not be an installation folder, or other users can change it (nothing done), 10 not enough space on the disk (nothing done), 12 the program needs 64-bit Windows (nothing done)."

# Runs the uninstall command that the entry KEY (below HKLM) registered under VALUE exactly as it
# stands, and checks its exit code.
run_registered() {
    local code=0
    wine_run "$registered_command" HKLM "${1#HKLM\\}" "$2" >>"$work/wine.log" 2>&1 || code=$?
    [ "$code" = "$3" ] || fail "the registered $2 ended with exit code $code, expected $3"
}

# The uninstaller leaves through a copy of itself, which removes the folder once the uninstaller
# has ended.
wait_folder_gone() {
    local deadline=$((SECONDS + kTimeout))
    while [ -e "$(unix_path "$1")" ]; do
        [ $SECONDS -lt $deadline ] || fail "$1 still holds: $(find "$(unix_path "$1")")"
        sleep 0.2
    done
}

# The log's entries without their times.
log_entries() {
    tr -d '\r' <"$(unix_path "$1")" | sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} //'
}

# The folders on the way that the installation made go with it once they are empty; one that held
# something before stays, with what it holds.
case_silent_deep_folder() {
    local dir='C:\Some Folder\Deep\Er' top='C:\Some Folder'
    pack "$build/examples/hello" "$work/setup.exe"
    # The folder's words as separate arguments: the line reads /D=C:\Some Folder\Deep\Er, unquoted,
    # as a package manager writes it. The script's default choices: both shortcuts.
    start_installer "$work/setup.exe" /S '/D=C:\Some' 'Folder\Deep\Er'
    expect_exit_unseen 0
    expect_hello_installed "$build/examples/hello" en "$dir" yes 2

    run_registered "$kHelloKey" QuietUninstallString 0
    wait_folder_gone "$top"
    expect_no_key "$kHelloKey"
    expect_no_shortcuts Hello
    [ -z "$(visible_windows | grep -v '^none$')" ] || fail "the silent uninstall showed $(visible_windows)"

    mkdir -p "$(unix_path "$top")"
    printf 'mine\r\n' >"$(unix_path "$top\\mine.txt")"
    start_installer "$work/setup.exe" /S '/D=C:\Some' 'Folder\Deep\Er'
    expect_exit_unseen 0
    expect_hello_installed "$build/examples/hello" en "$dir" yes 1
    run_registered "$kHelloKey" QuietUninstallString 0
    wait_folder_gone "$top\\Deep"
    [ "$(ls -A "$(unix_path "$top")")" = mine.txt ] || fail "$top holds: $(ls -A "$(unix_path "$top")")"
}

# An installation that does not fit is refused before it writes anything.
case_silent_full_disk() {
    pack "$build/examples/hello" "$work/setup.exe"
    mount_full_disk
    start_installer "$work/setup.exe" /S '/D=T:\Hello'
    expect_exit_unseen 10
    [ "$(ls -A "$work/disk")" = filler ] || fail "left on the disk: $(ls -A "$work/disk")"
    expect_no_key "$kHelloKey"
    expect_no_shortcuts Hello
}

# The file in use is answered Cancel at once: the log tells the question, the answer and the end.
case_silent_in_use_with_log() {
    local target="$kHelloDir\\hello.exe" log='C:\logs\setup log.txt' expected
    pack "$build/examples/hello" "$work/setup.exe"
    mkdir -p "$(unix_path "$kHelloDir")" "$(unix_path 'C:\logs')"
    printf 'an earlier hello\r\n' >"$(unix_path "$target")"
    cp -p "$(unix_path "$target")" "$work/earlier-hello.exe"
    hold_file "$target"
    start_installer "$work/setup.exe" "/LOG=$log" /S
    expect_exit_unseen 4
    hold_release
    expect_only "$kHelloDir" hello.exe
    cmp -s "$work/earlier-hello.exe" "$(unix_path "$target")" || fail "the earlier hello.exe was changed"
    expect_no_key "$kHelloKey"
    expect_no_shortcuts Hello
    expected="start: \"Z:${work//\//\\}\\setup.exe\" \"/LOG=$log\" /S
status: Initializing setup, please wait.
status: Creating directory...
status: Copying files...
question: The file \"$target\"
    is currently in use, or you do not have write access to the directory.
    
    Please close all programs and press the Retry button or cancel installation by pressing the Cancel button.
answer: Cancel
status: Cleaning after a failed installation
message: The installation was cancelled. Everything that it had done has been undone.
exit: 4"
    [ "$(log_entries "$log")" = "$expected" ] ||
        fail "the log reads:"$'\n'"$(log_entries "$log")"$'\n'"expected:"$'\n'"$expected"
}

# While one installer of Hello runs, a second one, silent or not, says so and ends at once.
case_second_copy() {
    local main alert code=0
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    wine_run "$work/setup.exe" /S '/LOG=C:\second.log' >>"$work/wine.log" 2>&1 || code=$?
    [ "$code" = 5 ] || fail "the silent second copy ended with exit code $code, expected 5"
    grep -qF "message: The installation of Hello is already running." <(log_entries 'C:\second.log') ||
        fail "the second copy's log reads:"$'\n'"$(log_entries 'C:\second.log')"
    # The marker of an elevated copy, typed by hand, does not pass the lock by.
    code=0
    wine_run "$work/setup.exe" --ELEVATED /S >>"$work/wine.log" 2>&1 || code=$?
    [ "$code" = 5 ] || fail "a second copy marked as elevated ended with exit code $code, expected 5"
    wine_run "$work/setup.exe" >>"$work/wine.log" 2>&1 &
    local second=$!
    alert=$(wait_window Tarnwell)
    expect_alert "$alert" Tarnwell "The installation of Hello is already running." OK
    press "$alert" Return
    code=0
    wait "$second" || code=$?
    [ "$code" = 5 ] || fail "the second copy ended with exit code $code, expected 5"
    # The first goes on undisturbed, and once it has ended the lock is free again.
    install_in_window "Hello Setup" "Installation completed successfully."
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 0
}

case_usage() {
    local alert
    pack "$build/examples/hello" "$work/setup.exe"
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe" '/?'
    alert=$(wait_window Tarnwell)
    shot "$alert" usage
    expect_alert "$alert" Tarnwell "$kUsageEnglish" OK
    press "$alert" Return
    expect_exit 1
    # A switch that none of these is: the same list, and nothing done even in silent mode.
    start_installer "$work/setup.exe" /S /SILENT
    expect_exit_unseen 2
    # So is a log that cannot be written.
    start_installer "$work/setup.exe" /S '/LOG=C:\no such folder\setup.log'
    expect_exit_unseen 2
    expect_same_snapshot "$work/before.txt"
}

# A log path that leads anywhere but to a new file or an earlier log is refused before anything
# is installed, and nothing reaches what it names: a link to a file, a file of another program's
# and a folder. Wine shows a link to a file as the file itself: there the link is refused as
# another program's file, on Windows as a link.
case_log_refused() {
    local target link foreign folder path
    pack "$build/examples/hello" "$work/setup.exe"
    target=$(unix_path 'C:\target.ini')
    link=$(unix_path 'C:\linked.log')
    foreign=$(unix_path 'C:\foreign.log')
    folder=$(unix_path 'C:\log folder')
    printf '[fonts]\r\n' >"$target"
    cp "$target" "$foreign"
    ln -s "$target" "$link"
    mkdir "$folder"
    snapshot "$work/before.txt"
    for path in 'C:\linked.log' 'C:\foreign.log' 'C:\log folder'; do
        start_installer "$work/setup.exe" /S "/LOG=$path"
        expect_exit_unseen 2
        [ "$(cat "$target")" = "$(printf '[fonts]\r')" ] || fail "the log was written through $path"
    done
    cmp -s "$target" "$foreign" || fail "the foreign file changed"
    [ -z "$(ls -A "$folder")" ] || fail "something was written into the folder"
    [ -L "$link" ] || fail "the link was replaced"
    expect_same_snapshot "$work/before.txt"
    rm -r "$folder" "$link" "$target" "$foreign"
}

# Version 1.1 no longer ships readme.txt: the update leaves it, the list shows the new version, and
# uninstalling removes the old file too.
case_update_drops_file() {
    install_hello_silently
    hello_without_readme "$work/v2" 1.1
    pack "$work/v2" "$work/setup-v2.exe"
    start_installer "$work/setup-v2.exe" --UPDATE "$kHelloDir"
    expect_exit_unseen 0
    expect_readme_kept "$work/v2" 1.1
    run_registered "$kHelloKey" QuietUninstallString 0
    wait_folder_gone "$kHelloDir"
    expect_nothing_of_hello
}

# /CURRENTUSER where the script leaves the choice open, and where it does not; /D= in the window.
case_scope_and_folder_switches() {
    local location dir='C:\Apps\Typed Here'
    pack "$build/examples/hello" "$work/setup.exe"
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe" /S /CURRENTUSER
    expect_exit_unseen 2
    expect_same_snapshot "$work/before.txt"

    copy_example hello "$work/open"
    set_script_key "$work/open" prefer-shared no
    pack "$work/open" "$work/setup-open.exe"
    start_installer "$work/setup-open.exe" /currentuser /s
    expect_exit_unseen 0
    expect_no_key "$kHelloKey"
    location=$(reg_values "HKEY_CURRENT_USER\\${kHelloKey#HKLM\\}" | sed -n 's/^InstallLocation=//p')
    [[ "$location" == *\\AppData\\Local\\Hello ]] || fail "installed for the current user into '$location'"
    expect_installed "$work/open" "$location" "${kEnglishEntries[@]}"
    expect_only "$location" "${kEnglishEntries[@]}" _unsetupu.exe Hello.uns

    # In the window the switch fills the folder field; the missing parent is made too, and the data
    # file says so for the uninstaller.
    start_installer "$work/setup.exe" '/D=C:\Apps\Typed' Here
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_hello_installed "$build/examples/hello" en "$dir" yes 1
}
