# The folders that no installation may be, through /D= and the window: each is refused with exit
# code 9 before anything is written, so that nothing is installed that the uninstaller would refuse
# to remove, nor over another program.

kProtectedReason="It is the Windows folder or lies in it, it is a Program Files folder, a user's profile or one of its folders, or it holds one of them."

case_refused_folders() {
    local folder profile
    pack "$build/examples/hello" "$work/setup.exe"
    profile=$(wine_run cmd /c echo '%USERPROFILE%' 2>/dev/null | tr -d '\r')
    # A link itself and a folder behind one, made as wine shows links: Unix symbolic links.
    mkdir -p "$work/elsewhere/App"
    ln -s "$work/elsewhere" "$(unix_path 'C:\')/linked"
    snapshot "$work/before.txt"
    for folder in 'C:\' 'C:\windows' 'C:\windows\system32' 'C:\windows\Tarnwell Hello' 'C:\Program Files' \
        "$profile" "$profile\\Documents" '\\?\C:\Tarnwell Hello' '\\.\C:\Tarnwell Hello' 'C:\Tarnwell Hello.' \
        'C:\Tarnwell Hello \App' 'C:\linked' 'C:\linked\App'; do
        start_installer "$work/setup.exe" /S "/D=$folder"
        expect_exit_unseen 9
        expect_same_snapshot "$work/before.txt"
        [ -z "$(ls -A "$work/elsewhere/App")" ] || fail "/D=$folder wrote behind the link"
    done
    # The snapshot leaves out the Windows folder.
    [ ! -e "$(unix_path 'C:\windows\Tarnwell Hello')" ] || fail "a folder was made in the Windows folder"
    # In the window the folder is refused when Install is pressed, and another one may be typed.
    start_installer "$work/setup.exe" '/D=C:\windows\Tarnwell Hello'
    local main alert question
    main=$(wait_window "Hello Setup")
    press "$main" Return
    alert=$(wait_window "Hello Setup" "$main")
    expect_alert "$alert" "Hello Setup" "Cannot install into the folder
C:\\windows\\Tarnwell Hello

$kProtectedReason" OK
    press "$alert" Return
    wait_gone "$alert"
    expect_visible "$main" "a refused folder closed the main window"
    press "$main" Escape
    question=$(wait_window Tarnwell)
    press "$question" Return
    expect_exit 9
    expect_same_snapshot "$work/before.txt"
    rm "$(unix_path 'C:\')/linked"
}

# Hello lives in C:\Shared; Beta, another program, refuses to install over it, silently and in the
# window, and Hello's files stay Hello's.
case_another_programs_folder() {
    local main alert question
    pack "$build/examples/hello" "$work/setup.exe"
    copy_example hello "$work/beta"
    set_script_key "$work/beta" name Beta
    pack "$work/beta" "$work/beta.exe"
    start_installer "$work/setup.exe" /S '/D=C:\Shared'
    expect_exit_unseen 0
    snapshot "$work/before.txt"
    start_installer "$work/beta.exe" /S '/D=C:\Shared'
    expect_exit_unseen 9
    expect_same_snapshot "$work/before.txt"
    start_installer "$work/beta.exe" '/D=C:\Shared'
    main=$(wait_window "Beta Setup")
    press "$main" Return
    alert=$(wait_window "Beta Setup" "$main")
    expect_alert "$alert" "Beta Setup" "Cannot install into the folder
C:\\Shared

Another program is installed in it: Hello." OK
    press "$alert" Return
    wait_gone "$alert"
    press "$main" Escape
    question=$(wait_window Tarnwell)
    press "$question" Return
    expect_exit 9
    expect_same_snapshot "$work/before.txt"
}

# A folder that the installation makes below C:\ gets the access list of Program Files, which wine
# keeps as Unix mode bits: none for anyone else. A folder that every user may change (wine reads the
# mode 0777 as Everyone: change) is refused by a silent installation with exit code 9 before
# anything is written, and /ALLOWSHAREDFOLDER installs into it.
case_shared_folder() {
    local shared='C:\Shared Tools'
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe" /S '/D=C:\Made Tools\Hello'
    expect_exit_unseen 0
    [ "$(stat -c %a "$(unix_path 'C:\Made Tools')")" = 750 ] ||
        fail "C:\\Made Tools has the mode $(stat -c %a "$(unix_path 'C:\Made Tools')"): others may read it"
    run_registered "$kHelloKey" QuietUninstallString 0
    wait_folder_gone 'C:\Made Tools'

    mkdir -p "$(unix_path "$shared")"
    chmod 0777 "$(unix_path "$shared")"
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe" /S "/D=$shared"
    expect_exit_unseen 9
    expect_same_snapshot "$work/before.txt"
    start_installer "$work/setup.exe" /S /ALLOWSHAREDFOLDER "/D=$shared"
    expect_exit_unseen 0
    expect_hello_installed "$build/examples/hello" en "$shared" yes
}
