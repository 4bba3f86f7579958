# A second installer of Hello over the first: an upgrade, an older version over a newer one, an
# update refused, a script whose name would lead elsewhere, an earlier version's Start Menu shortcut
# and a program that is running. Afterwards the prefix holds exactly one version, or what it held.

kDroppedReadmeEntries=(hello.exe licence.txt 'data\colours.ini' 'data\greeting.txt')
# Where earlier versions put the Start Menu shortcut, straight into the Start Menu folder.
kEarlierStartMenu=${kStartMenu%\\Programs}
kDowngradeQuestion="Version 2.0 of Hello is installed, which is newer than this installer's version 1.0.

Install the older version over it?"

install_hello_silently() {
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 0
}

# The uninstall entry KEY shows VERSION, as the program's version and as the one listed.
expect_entry_version() {
    reg_values "${1/#HKLM/HKEY_LOCAL_MACHINE}" >"$work/entry.txt" || fail "no uninstall entry $1"
    grep -qxF "DisplayVersion=$2" "$work/entry.txt" && grep -qxF "ProductVersion=$2" "$work/entry.txt" ||
        fail "the entry reads:"$'\n'"$(cat "$work/entry.txt")"
}

# Hello VERSION in FOLDER, which no longer ships readme.txt: the script does not list it and the
# file is not there. The greeting is new, and every file is newer than 1.0's.
hello_without_readme() {
    local folder=$1 version=$2
    rm -rf "$folder"
    copy_example hello "$folder"
    rm "$folder/readme.txt"
    set_script_key "$folder" copy-files 'hello.exe|licence.txt|data\*'
    set_script_key "$folder" version "$version"
    printf 'Hello from version %s!\r\n' "$version" >"$folder/data/greeting.txt"
    find "$folder" -type f -exec touch -d "2034-05-06 07:08:09.1234567" {} +
}

# The files that Hello from FOLDER (hello_without_readme) leaves over 1.0 in kHelloDir, with 1.0's
# readme.txt, and the data file, which ends in the LINES given after FOLDER.
expect_readme_files() {
    local folder=$1
    shift
    expect_installed "$folder" "$kHelloDir" "${kDroppedReadmeEntries[@]}"
    expect_installed "$build/examples/hello" "$kHelloDir" readme.txt
    expect_only "$kHelloDir" "${kEnglishEntries[@]}" _unsetup.exe Hello.uns
    expect_data_file "$kHelloDir\\Hello.uns" \
        "path=$kHelloDir" \
        'auto-delete-files=readme.txt|data\greeting.txt|data\colours.ini|licence.txt|hello.exe' \
        'auto-delete-directories=data\' \
        "delete-files=hello.log" \
        "exe-file=hello.exe" \
        "name=Hello" \
        "language=en" \
        "$@"
}

# What Hello VERSION from FOLDER (hello_without_readme) leaves over 1.0 in kHelloDir: its own files,
# 1.0's readme.txt as it was and still listed in the data file, for the uninstaller to remove, the
# entry showing the new version, and the shortcuts.
expect_readme_kept() {
    local folder=$1 version=$2
    expect_readme_files "$folder"
    expect_entry_version "$kHelloKey" "$version"
    expect_shortcut "$kStartMenu" Hello "$kHelloDir\\hello.exe"
    expect_shortcut "$kDesktop" Hello "$kHelloDir\\hello.exe"
}

# The registered UninstallString, started as the list of installed programs starts it: Yes to its
# question (Enter), then OK to its closing message.
uninstall_in_window() {
    local question done
    wine_run "$registered_command" HKLM "${kHelloKey#HKLM\\}" UninstallString >>"$work/wine.log" 2>&1 &
    program=$!
    question=$(wait_window "Uninstall Hello")
    expect_alert "$question" "Uninstall Hello" "Remove Hello and all of its components?" "Yes   No"
    press "$question" Return
    done=$(wait_window "Uninstall Hello" "$question")
    expect_alert "$done" "Uninstall Hello" "Hello has been removed." OK
    press "$done" Return
    expect_exit 0
}

# Hello 2.0, which no longer ships readme.txt, over 1.0, silently or through the windows (MODE): 2.0's
# files and 1.0's readme.txt, until the registered uninstall command removes every one of them.
upgrade_case() {
    local mode=$1
    hello_without_readme "$work/v2" 2.0
    pack "$work/v2" "$work/setup-v2.exe"
    if [ "$mode" = silent ]; then
        install_hello_silently
        start_installer "$work/setup-v2.exe" /S
        expect_exit_unseen 0
    else
        install_hello_first
        start_installer "$work/setup-v2.exe"
        install_in_window "Hello Setup" "Installation completed successfully."
    fi
    expect_readme_kept "$work/v2" 2.0
    if [ "$mode" = silent ]; then
        run_registered "$kHelloKey" QuietUninstallString 0
    else
        uninstall_in_window
    fi
    wait_folder_gone "$kHelloDir"
    expect_nothing_of_hello
}

case_upgrade_silent() {
    upgrade_case silent
}

case_upgrade_window() {
    upgrade_case window
}

# Version 1.0 over 2.0 asks first, in the window and silently alike; No, the default and the silent
# answer, leaves 2.0 exactly as it was. /ALLOWDOWNGRADE installs 1.0 whole, and 1.0 again over itself
# asks nothing.
case_downgrade() {
    local main question log='C:\again.log'
    pack_hello_2
    start_installer "$work/setup-v2.exe" /S
    expect_exit_unseen 0
    pack "$build/examples/hello" "$work/setup.exe"
    full_snapshot "$work/before-full.txt"

    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" Return
    question=$(wait_window "Hello Setup" "$main")
    shot "$question" downgrade-question
    expect_alert "$question" "Hello Setup" "$kDowngradeQuestion" "Yes   No"
    press "$question" Return
    expect_exit 7
    expect_same_prefix "$work/before-full.txt"

    start_installer "$work/setup.exe" /S
    expect_exit_unseen 7
    expect_same_prefix "$work/before-full.txt"

    start_installer "$work/setup.exe" /S /ALLOWDOWNGRADE
    expect_exit_unseen 0
    expect_hello_installed "$build/examples/hello" en "$kHelloDir" yes

    start_installer "$work/setup.exe" /S "/LOG=$log"
    expect_exit_unseen 0
    ! grep -q '^question:' <(log_entries "$log") || fail "the same version asked:"$'\n'"$(log_entries "$log")"
    expect_hello_installed "$build/examples/hello" en "$kHelloDir" yes
}

# Runs LINE exactly as it stands, as the command line of a process, and checks its exit code CODE.
# Wine quotes the arguments that it is given by the usual rules, and would double a backslash before
# a closing quote: the line is run from a registry value instead.
run_line() {
    local reg=$work/line.reg value=${1//\\/\\\\}
    value=${value//\"/\\\"}
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tarnwell Tests]\r\n"Line"="%s"\r\n' "$value" \
        >"$reg"
    wine_run regedit /S "Z:${reg//\//\\}" >>"$work/wine.log" 2>&1 || fail "the line could not be registered"
    run_registered 'HKLM\Software\Tarnwell Tests' Line "$2"
}

# A silent update refused with the exit code CODE and the log's MESSAGE, the switches after them:
# the prefix stays as it was.
refused_update() {
    local code=$1 message=$2 log=$work/refusal.log
    shift 2
    rm -f "$log"
    start_installer "$work/setup.exe" "$@" /S "/LOG=Z:${log//\//\\}"
    expect_exit_unseen "$code"
    [[ "$(log_entries "Z:${log//\//\\}")" == *"message: $message"* ]] ||
        fail "$*: the log reads:"$'\n'"$(log_entries "Z:${log//\//\\}")"
    expect_same_prefix "$work/before-full.txt"
}

# With Hello installed, an update of a folder that holds no Hello is refused, and so is an unquoted
# folder with blanks, whose second word is read as a switch. A folder with its closing separator and
# a switch after its quote is the installation's folder.
case_update_refusals() {
    local alert line nothing='The folder
    C:\No Such
    holds no installation of Hello to update.'
    install_hello_silently
    mkdir -p "$(unix_path 'C:\Empty Folder')"
    full_snapshot "$work/before-full.txt"
    refused_update 8 "$nothing" --UPDATE 'C:\No Such'
    refused_update 8 "${nothing/No Such/Empty Folder}" --UPDATE 'C:\Empty Folder'
    refused_update 2 'Unknown or malformed switch: Files\Hello' --UPDATE 'C:\Program' 'Files\Hello'

    start_installer "$work/setup.exe" --UPDATE 'C:\No Such'
    alert=$(wait_window "Hello Setup")
    shot "$alert" nothing-to-update
    expect_alert "$alert" "Hello Setup" 'The folder
C:\No Such
holds no installation of Hello to update.' OK
    press "$alert" Return
    expect_exit 8
    expect_same_prefix "$work/before-full.txt"

    newer_hello "$work/v11" "2031-02-03 04:05:06.7890123"
    set_script_key "$work/v11" version 1.1
    pack "$work/v11" "$work/setup-v11.exe"
    line="\"Z:${work//\//\\}\\setup-v11.exe\" --UPDATE \"$kHelloDir\\\" /S \"/LOG=C:\\u.log\""
    run_line "$line" 0
    expect_installed "$work/v11" "$kHelloDir" "${kEnglishEntries[@]}"
    expect_entry_version "$kHelloKey" 1.1
    [ "$(log_entries 'C:\u.log' | sed -n '1p;$p')" = "start: $line"$'\n'"exit: 0" ] ||
        fail "the update's log reads:"$'\n'"$(log_entries 'C:\u.log')"
}

# A script whose program name leads out of its folder: the installer stops before it writes
# anything, in the window and silently; nothing is named Evil anywhere, not even in the Windows
# folder or in the registry beside the list of installed programs.
# Puts NEW, of the same length as OLD, in the place of OLD in the install.script of INSTALLER, packed
# with every entry stored as it is in the appended form, and mends the entry's CRC: an installer
# that the packer would refuse to make.
replace_in_script() {
    python3 - "$@" <<'PY'
import struct, sys, zlib
path, old, new = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
assert len(old) == len(new)
data = bytearray(open(path, "rb").read())
magic, archive, size, _ = struct.unpack_from("<4I", data, len(data) - 16)
at = archive
while at < archive + size:
    method, stored, plain, crc, modified, name_length = struct.unpack_from("<4IQI", data, at)
    name = data[at + 28 : at + 28 + 2 * name_length].decode("utf-16-le")
    start = at + 28 + 2 * name_length
    if name == "install.script":
        assert stored == plain, "the script is not stored as it is"
        text = data[start : start + stored]
        assert text.count(old) == 1, "no single " + sys.argv[2]
        data[start : start + stored] = text.replace(old, new)
        struct.pack_into("<I", data, at + 12, zlib.crc32(data[start : start + stored]))
        open(path, "wb").write(data)
        sys.exit(0)
    at = start + stored
sys.exit("no install.script")
PY
}

case_evil_name() {
    local alert found
    copy_example hello "$work/evil"
    set_script_key "$work/evil" name 'XXXEvil'
    pack "$work/evil" "$work/setup.exe" --method store --form append
    replace_in_script "$work/setup.exe" 'name=XXXEvil' 'name=..\Evil'
    full_snapshot "$work/before-full.txt"
    start_installer "$work/setup.exe"
    alert=$(wait_window Tarnwell)
    expect_alert "$alert" Tarnwell \
        'The program name "..\Evil" in the "INSTALL.SCRIPT" file cannot be a file name: it holds a backslash or a slash.' OK
    press "$alert" Return
    expect_exit 3
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 3
    expect_same_prefix "$work/before-full.txt"
    found=$(find "$WINEPREFIX/drive_c" -iname '*evil*')
    [ -z "$found" ] || fail "written: $found"
    expect_no_key "$kUninstallKey\\.."
    expect_no_key "${kUninstallKey%\\Uninstall}\\Evil"
    expect_no_key "$kUserUninstallKey\\.."
    expect_no_key "${kUserUninstallKey%\\Uninstall}\\Evil"
}

# The Start Menu shortcut that an earlier version put straight into the Start Menu folder: a
# reinstall takes it away and keeps its own in Programs, an update moves it there, and the
# uninstaller removes both.
case_earlier_start_menu_shortcut() {
    local ours earlier
    install_hello_silently
    ours=$(unix_path "$kStartMenu\\Hello.lnk")
    earlier=$(unix_path "$kEarlierStartMenu\\Hello.lnk")
    cp -p "$ours" "$work/Hello.lnk"
    cp -p "$work/Hello.lnk" "$earlier"
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 0
    [ ! -e "$earlier" ] || fail "the reinstall left $kEarlierStartMenu\\Hello.lnk"
    expect_shortcut "$kStartMenu" Hello "$kHelloDir\\hello.exe"

    mv "$ours" "$earlier"
    start_installer "$work/setup.exe" --UPDATE "$kHelloDir"
    expect_exit_unseen 0
    [ ! -e "$earlier" ] || fail "the update left $kEarlierStartMenu\\Hello.lnk"
    expect_shortcut "$kStartMenu" Hello "$kHelloDir\\hello.exe"

    cp -p "$work/Hello.lnk" "$earlier"
    run_registered "$kHelloKey" QuietUninstallString 0
    wait_folder_gone "$kHelloDir"
    expect_nothing_of_hello
}

# No file moved aside by a replacement is left anywhere.
expect_nothing_aside() {
    local found
    found=$(find "$WINEPREFIX/drive_c" -name '*$old')
    [ -z "$found" ] || fail "files moved aside are left: $found"
}

# The installed hello.exe runs while 2.0 is installed over it through the window: it is asked
# about, never moved aside, and Cancel leaves the prefix as it was. Once it has ended, 2.0 installs.
case_reinstall_running() {
    local hello window
    install_hello_silently
    pack_hello_2
    wine_run "$kHelloDir\\hello.exe" >>"$work/wine.log" 2>&1 &
    hello=$!
    # The waits watch the program in program: here hello.exe, until the installer starts.
    program=$hello
    window=$(wait_window Hello)
    full_snapshot "$work/before-full.txt"
    start_until_question "$kHelloDir" "$(in_use_question "$kHelloDir\\hello.exe")"
    shot "$question" running-question
    cancel_question
    expect_same_prefix "$work/before-full.txt"
    expect_nothing_aside

    program=$hello
    press "$window" alt+F4
    expect_exit 0
    start_installer "$work/setup-v2.exe" /S
    expect_exit_unseen 0
    expect_installed "$work/v2" "$kHelloDir" "${kEnglishEntries[@]}"
    expect_only "$kHelloDir" "${kEnglishEntries[@]}" _unsetup.exe Hello.uns
    expect_nothing_aside
}
