# A 64-bit program (64-bit=yes): in a 64-bit prefix it goes into the native Program Files and
# registers in the registry's 64-bit view only, replaces the program's 32-bit installation rather
# than stand beside it, and the other way round; in a 32-bit prefix its installer refuses and writes
# nothing.

kNativeProgramFiles='C:\Program Files'
kNativeUninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
kNeeds64Bit="Hello needs 64-bit Windows; it cannot be installed on 32-bit Windows."

# Hello's installer folder in FOLDER with 64-bit=yes, packed into SETUP.
pack_hello_64() {
    local folder=$1 setup=$2
    rm -rf "$folder"
    copy_example hello "$folder"
    set_script_key "$folder" 64-bit yes
    pack "$folder" "$setup"
}

# Hello's uninstall entry lies in the 64-bit view only, or (VIEW 32) in the 32-bit view only.
expect_hello_key_in_view() {
    local key="$kNativeUninstallKey\\Hello" other=32
    [ "$1" = 64 ] || other=64
    wine_run reg query "$key" "/reg:$1" >/dev/null 2>&1 || fail "the $1-bit view has no key $key"
    if wine_run reg query "$key" "/reg:$other" >/dev/null 2>&1; then fail "the key $key is in the $other-bit view"; fi
}

# Hello's data file in DIR with its lines after the installation's folder: those of the example's
# script, and LAST, the data file's last line.
expect_hello_data_file() {
    local dir=$1 last=$2
    expect_data_file "$dir\\Hello.uns" \
        "path=$dir" \
        'auto-delete-files=data\greeting.txt|data\colours.ini|licence.txt|readme.txt|hello.exe' \
        'auto-delete-directories=data\' \
        "delete-files=hello.log" \
        "exe-file=hello.exe" \
        "name=Hello" \
        "language=en" \
        ${last:+"$last"}
}

# The registered quiet uninstall command of the entry in LIST (HKLM or HKLM64) removes everything.
uninstall_hello_from() {
    local list=$1 dir=$2
    wine_run "$registered_command" "$list" "${kNativeUninstallKey#HKLM\\}\\Hello" QuietUninstallString \
        >>"$work/wine.log" 2>&1 || fail "the registered uninstaller of $list ended with exit code $?"
    wait_folder_gone "$dir"
    for view in 32 64; do
        if wine_run reg query "$kNativeUninstallKey\\Hello" "/reg:$view" >/dev/null 2>&1; then
            fail "the $view-bit view keeps Hello's key"
        fi
    done
    expect_no_shortcuts Hello
}

# Through the main window: the native Program Files is the default folder, the key is in the 64-bit
# view with the entry's every value, and the registered uninstaller removes it all again.
case_program64_install() {
    local dir="$kNativeProgramFiles\\Hello"
    pack_hello_64 "$work/hello64" "$work/setup64.exe"
    start_installer "$work/setup64.exe"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_installed "$work/hello64" "$dir" "${kEnglishEntries[@]}"
    expect_only "$dir" "${kEnglishEntries[@]}" _unsetup.exe Hello.uns
    expect_hello_data_file "$dir" "registry-view=64"
    expect_hello_key_in_view 64
    expect_hello_entry "HKLM64${kNativeUninstallKey#HKLM}\\Hello" "$dir" _unsetup.exe "Tarnwell examples" \
        https://example.org/hello https://example.org/hello/help
    [ ! -e "$(unix_path "$kProgramFiles\\Hello")" ] || fail "the 32-bit Program Files holds Hello"
    expect_shortcut "$kStartMenu" Hello "$dir\\hello.exe"
    expect_shortcut "$kDesktop" Hello "$dir\\hello.exe"
    uninstall_hello_from HKLM64 "$dir"
}

# The 64-bit build of Hello 2.0 over its 32-bit installation: it keeps that folder, replaces the
# files and moves the entry to the 64-bit view, so that the program is listed once; its uninstaller
# then leaves nothing of either.
case_program64_upgrade() {
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 0
    expect_hello_key_in_view 32
    hello_without_readme "$work/v2" 2.0
    set_script_key "$work/v2" 64-bit yes
    pack "$work/v2" "$work/setup64.exe"
    start_installer "$work/setup64.exe" /S
    expect_exit_unseen 0
    expect_readme_files "$work/v2" "registry-view=64"
    expect_hello_key_in_view 64
    expect_entry_version "HKLM64${kNativeUninstallKey#HKLM}\\Hello" 2.0
    [ ! -e "$(unix_path "$kNativeProgramFiles\\Hello")" ] || fail "the upgrade made a second folder"
    expect_shortcut "$kStartMenu" Hello "$kHelloDir\\hello.exe"
    uninstall_hello_from HKLM64 "$kHelloDir"
}

# A 64-bit upgrade that fails on a damaged file leaves the 32-bit installation as it was: its files,
# its entry in the 32-bit view, and nothing in the 64-bit view.
case_program64_upgrade_fails() {
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 0
    full_snapshot "$work/before-full.txt"
    rm -rf "$work/hello64"
    copy_example hello "$work/hello64"
    set_script_key "$work/hello64" 64-bit yes
    pack "$work/hello64" "$work/setup64.exe" --form append
    corrupt_entry "$work/setup64.exe" 'data\greeting.txt'
    start_installer "$work/setup64.exe" /S
    expect_exit_unseen 4
    expect_same_prefix "$work/before-full.txt"
    expect_hello_key_in_view 32
}

# The other way round: the 32-bit build over the 64-bit installation keeps its folder too and moves
# the entry back to the 32-bit view.
case_program64_back_to_32() {
    local dir="$kNativeProgramFiles\\Hello"
    pack_hello_64 "$work/hello64" "$work/setup64.exe"
    start_installer "$work/setup64.exe" /S
    expect_exit_unseen 0
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 0
    expect_installed "$build/examples/hello" "$dir" "${kEnglishEntries[@]}"
    expect_hello_data_file "$dir" ""
    expect_hello_key_in_view 32
    [ ! -e "$(unix_path "$kProgramFiles\\Hello")" ] || fail "the 32-bit build made a second folder"
    uninstall_hello_from HKLM "$dir"
}

# On 32-bit Windows the 64-bit program's installer says why it cannot install, in the window and
# in the log of a silent run, ends with exit code 12 and leaves the prefix as it was.
case_program64_refused() {
    local alert log='C:\refused.log'
    pack_hello_64 "$work/hello64" "$work/setup64.exe"
    full_snapshot "$work/before-full.txt"
    start_installer "$work/setup64.exe"
    alert=$(wait_window "Tarnwell")
    expect_alert "$alert" "Tarnwell" "$kNeeds64Bit" OK
    press "$alert" Return
    expect_exit 12
    expect_same_prefix "$work/before-full.txt"
    start_installer "$work/setup64.exe" /S "/LOG=$log"
    expect_exit_unseen 12
    grep -qF "$kNeeds64Bit" "$(unix_path "$log")" || fail "the log does not say why: $(cat "$(unix_path "$log")")"
    rm "$(unix_path "$log")"
    expect_same_prefix "$work/before-full.txt"
}
