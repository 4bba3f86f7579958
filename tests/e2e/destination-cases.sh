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
