# Installations by a standard user. Wine's user is always an administrator and wine shows no
# elevation prompt, so these cases install with the test builds of the stub and the uninstallers
# (tests/rights), whose rights test TARNWELL_TEST_RIGHTS sets: "user" (a granted prompt starts a
# copy with the rights), "refuse" (the prompt is answered No).

kRights=$build/tests/rights

# The English example, bringing the test builds of the uninstallers, packed onto the test stub.
pack_for_rights() {
    local folder=$work/program
    copy_example hello "$folder"
    [ -z "${1:-}" ] || set_script_key "$folder" prefer-shared "$1"
    cp "$kRights/_unsetup.exe" "$kRights/_unsetupu.exe" "$folder/"
    pack "$folder" "$work/setup.exe" --stub "$kRights/rights_stub.exe"
}

# A folder of the prefix's user as wine's cmd spells it.
user_folder() {
    wine_run cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'
}

# Everything of an installation for all users that the relaunched copy made.
expect_all_users_installation() {
    expect_installed "$build/examples/hello" "$kHelloDir" "${kEnglishEntries[@]}"
    expect_only "$kHelloDir" "${kEnglishEntries[@]}" _unsetup.exe Hello.uns
    reg_query "$kHelloKey" | grep -qF "UninstallString REG_SZ \"$kHelloDir\\_unsetup.exe\"" ||
        fail "no uninstall entry for all users: $(reg_query "$kHelloKey")"
    expect_shortcut "$kStartMenu" Hello "$kHelloDir\\hello.exe"
}

# The uninstaller UNINSTALLER of the installation in FOLDER, run silently: it ends with 0, and the
# folder, the uninstall entry KEY and the shortcuts are gone.
expect_silent_removal() {
    local folder=$1 uninstaller=$2 key=$3 deadline
    wine_run "$folder\\$uninstaller" "$folder\\Hello.uns" /S >>"$work/wine.log" 2>&1 &
    program=$!
    expect_exit 0
    deadline=$((SECONDS + kTimeout))
    while [ -e "$(unix_path "$folder")" ]; do
        [ $SECONDS -lt $deadline ] || fail "$folder was not removed"
        sleep 0.2
    done
    expect_no_key "$key"
    expect_no_shortcuts Hello
}

# A standard user with a script that does not prefer shared installations: the window offers the
# local application-data folder; the installation registers in HKCU with _unsetupu.exe, and the
# registered command removes it all again.
case_standard_user_per_user() {
    local dir key lnk
    pack_for_rights no
    export TARNWELL_TEST_RIGHTS=user
    dir="$(user_folder LOCALAPPDATA)\\Hello"
    key="HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello"
    start_installer "$work/setup.exe"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_installed "$build/examples/hello" "$dir" "${kEnglishEntries[@]}"
    expect_only "$dir" "${kEnglishEntries[@]}" _unsetupu.exe Hello.uns
    cmp -s "$kRights/_unsetupu.exe" "$(unix_path "$dir\\_unsetupu.exe")" ||
        fail "the installed _unsetupu.exe is not the one of the payload"
    grep -q '^private-install=1' "$(unix_path "$dir\\Hello.uns")" || fail "the data file is not for the current user"
    expect_hello_entry "$key" "$dir" _unsetupu.exe "Tarnwell examples" https://example.org/hello \
        https://example.org/hello/help
    expect_no_key "$kHelloKey"
    [ ! -e "$(unix_path "$kHelloDir")" ] || fail "$kHelloDir was made too"
    for lnk in "$(user_folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs" "$(user_folder USERPROFILE)\\Desktop"; do
        expect_shortcut "$lnk" Hello "$dir\\hello.exe"
    done

    expect_silent_removal "$dir" _unsetupu.exe "${key/#HKEY_CURRENT_USER/HKCU}"
}

# The all-users button starts a copy with the rights, in a window of its own; the first process
# ends with the copy's exit code: 1 when its user leaves without installing.
case_standard_user_all_users_button() {
    local main copy question
    pack_for_rights no
    export TARNWELL_TEST_RIGHTS=user
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" alt+a
    copy=$(wait_window "Hello Setup" "$main")
    press "$copy" Escape
    question=$(wait_window Tarnwell)
    press "$question" Return
    expect_exit 1
    expect_same_snapshot "$work/before.txt"
}

# A script that prefers shared installations relaunches at once; the copy installs for all users
# and its exit code, 0, comes back.
case_standard_user_relaunch() {
    pack_for_rights
    export TARNWELL_TEST_RIGHTS=user
    start_installer "$work/setup.exe"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_all_users_installation
    [ ! -e "$(unix_path "$(user_folder LOCALAPPDATA)\\Hello")" ] || fail "the per-user folder was made too"

    # The uninstaller for all users, started by the standard user: refused, it removes nothing;
    # granted, its elevated copy removes everything and its exit code comes back.
    TARNWELL_TEST_RIGHTS=refuse wine_run "$kHelloDir\\_unsetup.exe" "$kHelloDir\\Hello.uns" /S >>"$work/wine.log" 2>&1 &
    program=$!
    expect_exit 1
    expect_all_users_installation
    expect_silent_removal "$kHelloDir" _unsetup.exe "$kHelloKey"
}

# A prompt answered No, at the start and from the all-users button: the alert, exit code 6, nothing
# written.
case_standard_user_refuses() {
    local alert main
    pack_for_rights
    export TARNWELL_TEST_RIGHTS=refuse
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe"
    alert=$(wait_window "Run as administrator")
    expect_alert "$alert" "Run as administrator" "Administrator rights required" OK
    shot "$alert" refused-prompt
    press "$alert" Return
    expect_exit 6
    [ -z "$(find_windows "Hello Setup")" ] || fail "the main window was shown"

    pack_for_rights no
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" alt+a
    alert=$(wait_window "Run as administrator")
    expect_alert "$alert" "Run as administrator" "Administrator rights required" OK
    press "$alert" Return
    expect_exit 6
    expect_same_snapshot "$work/before.txt"
}

# The program that the installer starts at its end is the start reporter (tests/e2e/reporter),
# installed in place of hello.exe: each start adds a line to this report.
kStartReport='C:\users\Public\Documents\started.txt'

# The English example with the reporter as its program and run-after-install=yes, on the test stub;
# PREFER_SHARED as pack_for_rights takes it.
pack_run_after() {
    local folder=$work/program
    copy_example hello "$folder"
    [ -z "${1:-}" ] || set_script_key "$folder" prefer-shared "$1"
    set_script_key "$folder" run-after-install yes
    cp "$kRights/_unsetup.exe" "$kRights/_unsetupu.exe" "$folder/"
    cp "$reporter" "$folder/hello.exe"
    pack "$folder" "$work/setup.exe" --stub "$kRights/rights_stub.exe"
}

# The elevation of a program that the prefix's user starts himself: what a program started at the
# end must not exceed. Wine gives every process an elevated token, Windows a standard user's none.
users_own_elevation() {
    local report
    report=$(unix_path "$kStartReport")
    TARNWELL_TEST_RIGHTS=user wine_run "$reporter" >>"$work/wine.log" 2>&1 || fail "the reporter failed"
    sed -n 's/^elevated=\([0-9]\) .*/\1/p' "$report" | tr -d '\r'
    rm "$report"
}

# The program started once, at most as elevated as ELEVATION, from a process whose rights switch
# was RIGHTS, in FOLDER.
expect_started() {
    local report deadline=$((SECONDS + kTimeout)) expected
    report=$(unix_path "$kStartReport")
    until [ -s "$report" ]; do
        [ $SECONDS -lt $deadline ] || fail "the program was not started (windows: $(visible_windows))"
        sleep 0.2
    done
    # A second start would come at once.
    sleep 2
    expected="elevated=$1 rights=$2 folder=$3"
    [ "$(tr -d '\r' <"$report")" = "$expected" ] ||
        fail "the program reported:"$'\n'"$(cat "$report")"$'\n'"expected: $expected"
}

# Nothing was started by the time the run ended, nor within a few seconds after.
expect_not_started() {
    sleep 5
    [ ! -e "$(unix_path "$kStartReport")" ] ||
        fail "the program was started: $(cat "$(unix_path "$kStartReport")")"
}

# A standard user's own installation starts the program with his rights, in its folder, once the
# closing message was answered.
case_run_after_install_user() {
    local elevation dir
    pack_run_after no
    elevation=$(users_own_elevation)
    dir="$(user_folder LOCALAPPDATA)\\Hello"
    export TARNWELL_TEST_RIGHTS=user
    start_installer "$work/setup.exe"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_started "$elevation" user "$dir"
}

# A window installation for all users by an installer whose rights switch is RIGHTS: the program
# starts in the installation folder from a process whose rights switch is STARTER, and the log
# names it.
expect_started_for_all_users() {
    local log=$work/setup.log elevation
    pack_run_after
    elevation=$(users_own_elevation)
    export TARNWELL_TEST_RIGHTS=$1
    start_installer "$work/setup.exe" "/LOG=Z:${log//\//\\}"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_started "$elevation" "$2" "$kHelloDir"
    grep -qF "started the program $kHelloDir\\hello.exe" "$log" ||
        fail "the log does not name the started program: $(cat "$log")"
}

# The box, ticked by default, in the elevated copy's window: the copy ends with its internal code,
# and its non-elevated parent starts the program registered for all users and ends with 0.
case_run_after_install_elevated() {
    expect_started_for_all_users user user
}

# An installer started with administrator rights has nobody without them to start the program: the
# desktop's shell starts it, as the desktop's user, whose environment has no rights switch.
case_run_after_install_administrator() {
    expect_started_for_all_users admin none
}

# The same box cleared by its letter, in a user's own installation: nothing starts.
case_run_after_install_cleared() {
    local main done
    pack_run_after no
    export TARNWELL_TEST_RIGHTS=user
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" alt+r
    press "$main" alt+i
    done=$(wait_window "Hello Setup" "$main")
    expect_alert "$done" "Hello Setup" "Installation completed successfully." OK
    press "$done" Return
    expect_exit 0
    expect_not_started
}

# A silent run starts nothing, whatever the script says; with /RUN it starts the program the same
# ways as the window: through the desktop's shell for an administrator, and through the parent of
# a silent elevated copy, whose internal code does not come out.
case_run_after_install_silent() {
    local elevation
    pack_run_after
    elevation=$(users_own_elevation)
    TARNWELL_TEST_RIGHTS=admin start_installer "$work/setup.exe" /S
    expect_exit 0
    expect_not_started

    TARNWELL_TEST_RIGHTS=admin start_installer "$work/setup.exe" /S /RUN
    expect_exit 0
    expect_started "$elevation" none "$kHelloDir"
    rm "$(unix_path "$kStartReport")"

    TARNWELL_TEST_RIGHTS=user start_installer "$work/setup.exe" /run /S
    expect_exit 0
    expect_started "$elevation" user "$kHelloDir"
}

# A program file that is no program: the window tells it in an alert after the closing message,
# a silent run with /RUN only in its log, and both end with 0, as installed.
case_run_after_install_fails() {
    local main done alert dir log=$work/setup.log
    pack_run_after no
    dir="$(user_folder LOCALAPPDATA)\\Hello"
    printf 'not a program\r\n' >"$work/program/hello.exe"
    pack "$work/program" "$work/setup.exe" --stub "$kRights/rights_stub.exe"
    export TARNWELL_TEST_RIGHTS=user
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" Return
    done=$(wait_window "Hello Setup" "$main")
    expect_alert "$done" "Hello Setup" "Installation completed successfully." OK
    press "$done" Return
    alert=$(wait_window "The installed program could not be started.")
    expect_alert "$alert" "The installed program could not be started." \
        "\"$dir\\hello.exe\" is not a valid Windows program." OK
    press "$alert" Return
    expect_exit 0

    start_installer "$work/setup.exe" /S /RUN "/LOG=Z:${log//\//\\}"
    expect_exit_unseen 0
    grep -qF "message: The installed program could not be started." "$log" &&
        grep -qF "error: \"$dir\\hello.exe\" is not a valid Windows program." "$log" ||
        fail "the log does not tell the failed start: $(cat "$log")"
}
