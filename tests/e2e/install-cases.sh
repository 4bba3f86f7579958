# Installations as a user makes them, and updates, checked from outside afterwards.

kHelloDir="$kProgramFiles\\Hello"
kHelloKey="$kUninstallKey\\Hello"
kEnglishEntries=(hello.exe readme.txt licence.txt 'data\colours.ini' 'data\greeting.txt')
kPolishEntries=(hello.exe czytaj.txt licencja.txt 'dane\kolory.ini' 'dane\powitanie.txt')

# The uninstall entry KEY of Hello installed into DIR with UNINSTALLER, from the example's script in
# the language whose PUBLISHER and links ABOUT and HELP are given.
expect_hello_entry() {
    local key=$1 dir=$2 uninstaller=$3 publisher=$4 about=$5 help=$6
    expect_uninstall_entry "$key" \
        "DisplayName=Hello" \
        "UninstallString=\"$dir\\$uninstaller\" \"$dir\\Hello.uns\"" \
        "QuietUninstallString=\"$dir\\$uninstaller\" \"$dir\\Hello.uns\" /S" \
        "DisplayIcon=$dir\\hello.exe" \
        "Publisher=$publisher" \
        "ProductVersion=1.0" \
        "DisplayVersion=1.0" \
        "InstallLocation=$dir" \
        "EstimatedSize=$(estimated_size "$dir")" \
        "NoModify=dword:00000001" \
        "NoRepair=dword:00000001" \
        "InstallDate=$(date +%Y%m%d)" \
        "URLInfoAbout=$about" \
        "HelpLink=$help"
}

# What an all-users installation of an example into DIR leaves, checked entry by entry: the files,
# the uninstaller, the data file, the uninstall entry and the shortcuts (SHORTCUTS yes or no).
# PARENTS is how many folders above DIR the installation made (none unless given).
expect_hello_installed() {
    local payload=$1 language=$2 dir=$3 shortcuts=$4 parents=${5:-0} entries reversed="" directory publisher
    local about help i made=()
    if [ "$language" = pl ]; then
        entries=("${kPolishEntries[@]}")
        directory='dane\'
        publisher='Przykłady Tarnwell'
        about=https://example.org/hello/pl
        help=https://example.org/hello/pl/pomoc
    else
        entries=("${kEnglishEntries[@]}")
        directory='data\'
        publisher='Tarnwell examples'
        about=https://example.org/hello
        help=https://example.org/hello/help
    fi
    for ((i = ${#entries[@]} - 1; i >= 0; i--)); do
        reversed+="${entries[i]}|"
    done
    reversed=${reversed%|}
    expect_installed "$payload" "$dir" "${entries[@]}"
    expect_only "$dir" "${entries[@]}" _unsetup.exe Hello.uns
    cmp -s "$build/bin/_unsetup.exe" "$(unix_path "$dir\\_unsetup.exe")" ||
        fail "the installed _unsetup.exe is not the uninstaller that the build made"
    expect_no_temporaries "$dir"
    [ "$parents" = 0 ] || made=("created-parent-folders=$parents")
    expect_data_file "$dir\\Hello.uns" \
        "path=$dir" \
        "auto-delete-files=$reversed" \
        "auto-delete-directories=$directory" \
        "delete-files=hello.log" \
        "exe-file=hello.exe" \
        "name=Hello" \
        "language=$language" \
        "${made[@]}"
    expect_hello_entry "$kHelloKey" "$dir" _unsetup.exe "$publisher" "$about" "$help"
    expect_in_32bit_view "$kHelloKey"
    if [ "$shortcuts" = yes ]; then
        expect_shortcut "$kStartMenu" Hello "$dir\\hello.exe"
        expect_shortcut "$kDesktop" Hello "$dir\\hello.exe"
    else
        expect_no_shortcuts Hello
    fi
}

# The EstimatedSize that the list of installed programs should show for the files in DIR: their
# bytes in KiB, rounded up, as the registry export writes a DWORD.
estimated_size() {
    local bytes
    bytes=$(find "$(unix_path "$1")" -type f -printf '%s\n' | awk '{ sum += $1 } END { print sum + 0 }')
    printf 'dword:%08x' $(((bytes + 1023) / 1024))
}

expect_nothing_of_hello() {
    [ ! -e "$(unix_path "$kHelloDir")" ] || fail "$kHelloDir exists"
    expect_no_key "$kHelloKey"
    expect_no_shortcuts Hello
}

# Install in the main window (Enter), then OK in the closing message.
install_in_window() {
    local title=$1 done_message=$2 main done
    main=$(wait_window "$title")
    press "$main" Return
    done=$(wait_window "$title" "$main")
    expect_alert "$done" "$title" "$done_message" OK
    press "$done" Return
    expect_exit 0
}

case_install_defaults_en() {
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_hello_installed "$build/examples/hello" en "$kHelloDir" yes
}

case_install_defaults_pl() {
    pack "$build/examples/hello-pl" "$work/setup.exe" --form append
    start_installer "$work/setup.exe"
    install_in_window "Instalator programu Hello" "Instalacja wykonana prawidłowo."
    expect_hello_installed "$build/examples/hello-pl" pl "$kHelloDir" yes
}

case_install_no_shortcuts() {
    local main
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    # One box by its mnemonic, the other by Tab and the space bar; Enter still means Install.
    press "$main" alt+s Tab space
    shot "$main" boxes-cleared
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_hello_installed "$build/examples/hello" en "$kHelloDir" no
}

case_install_typed_folder() {
    local main dir='C:\Apps\Hello World'
    pack "$build/examples/hello" "$work/setup.exe"
    mkdir -p "$(unix_path 'C:\Apps')"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    choose_folder "$main" "$dir"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_hello_installed "$build/examples/hello" en "$dir" yes
    [ ! -e "$(unix_path "$kHelloDir")" ] || fail "the default folder was made too"
}

# Browse opens the system's folder picker in the folder above the field's, C:\Program Files: a name
# typed there is a folder in it, and the program's name is added to the folder chosen.
case_install_browsed_folder() {
    local main picker dir='C:\Program Files\Common Files\Hello' copied
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" alt+b
    picker=$(wait_window "Select the installation destination directory")
    shot "$picker" folder-picker
    type_text "$picker" "Common Files"
    press "$picker" Return
    wait_gone "$picker"
    press "$main" alt+d End shift+Home
    copied=$(copy_until "$main" text_is "$dir" ctrl+c) || fail "the directory field holds '$copied', not '$dir'"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_hello_installed "$build/examples/hello" en "$dir" yes
}

case_licence_and_exit() {
    local main licence question expected copied
    pack "$build/examples/hello" "$work/setup.exe"
    snapshot "$work/before.txt"
    start_installer "$work/setup.exe"
    main=$(wait_window "Hello Setup")
    press "$main" alt+l
    licence=$(wait_window "Hello Licence")
    shot "$licence" licence-window
    # The whole text, copied out of its box: the licence without its byte-order mark, and without
    # what was typed into it, since the box only shows the licence.
    press "$licence" Tab
    type_text "$licence" XYZ
    press "$licence" ctrl+Home ctrl+shift+End
    expected=$(tail -c +4 "$build/examples/hello/licence.txt" | tr -d '\r')
    copied=$(copy_until "$licence" text_is "$expected" ctrl+c) ||
        fail "the licence window does not show the licence text as it is; it copied:"$'\n'"$copied"
    press "$licence" Escape
    wait_gone "$licence"
    expect_visible "$main" "closing the licence closed the main window"

    # Escape asks; No keeps the window, chosen by its keyboard letter.
    press "$main" Escape
    question=$(wait_window Tarnwell)
    expect_alert "$question" Tarnwell "Do you want to cancel the program installation?" "Yes   No"
    press "$question" n
    wait_gone "$question"
    expect_visible "$main" "answering No closed the main window"
    # Exit asks the same; Yes ends the installer without a trace.
    press "$main" alt+e
    question=$(wait_window Tarnwell "$question")
    press "$question" Return
    expect_exit 1
    expect_same_snapshot "$work/before.txt"
}

# Waits for the installer to end while making sure that it never shows a window.
expect_exit_unseen() {
    local deadline=$((SECONDS + kTimeout)) seen
    while program_running; do
        seen=$(find_windows .)
        [ -z "$seen" ] || fail "the installer showed a window: $(visible_windows)"
        [ $SECONDS -lt $deadline ] || fail "the installer did not end"
        sleep 0.1
    done
    expect_exit "$1"
}

# A newer version of the example: two files changed, every file stamped with TIME.
newer_hello() {
    local folder=$1 time=$2
    rm -rf "$folder"
    copy_example hello "$folder"
    printf 'Changed in version 1.1.\r\n' >>"$folder/readme.txt"
    printf 'Hello again!\r\n' >"$folder/data/greeting.txt"
    find "$folder" -type f -exec touch -d "$time" {} +
}

install_hello_first() {
    pack "$build/examples/hello" "$work/setup.exe"
    start_installer "$work/setup.exe"
    install_in_window "Hello Setup" "Installation completed successfully."
}

case_update() {
    local switch time=2031 lnk
    install_hello_first
    reg_query "$kHelloKey" >"$work/entry-before.txt"
    lnk=$(unix_path "$kStartMenu\\Hello.lnk")
    cp -p "$lnk" "$work/shortcut-before.lnk"
    for switch in --UPDATE --update ::Update; do
        time=$((time + 1))
        newer_hello "$work/v-$time" "$time-02-03 04:05:06.7890123"
        pack "$work/v-$time" "$work/setup-$time.exe"
        start_installer "$work/setup-$time.exe" "$switch" "$kHelloDir"
        expect_exit_unseen 0
        expect_installed "$work/v-$time" "$kHelloDir" "${kEnglishEntries[@]}"
        expect_only "$kHelloDir" "${kEnglishEntries[@]}" _unsetup.exe Hello.uns
        expect_no_temporaries "$kHelloDir"
    done
    # An update registers nothing and makes no shortcut; of its own entry it refreshes the version and
    # the size only.
    reg_query "$kHelloKey" | grep -v EstimatedSize | diff <(grep -v EstimatedSize "$work/entry-before.txt") - \
        >/dev/null || fail "the update changed the uninstall entry"
    cmp -s "$lnk" "$work/shortcut-before.lnk" && [ "$(stat -c %.9Y "$lnk")" = "$(stat -c %.9Y "$work/shortcut-before.lnk")" ] ||
        fail "the update wrote the Start Menu shortcut"
}

case_update_fails() {
    install_hello_first
    # The newer version's program file, the first of the copy list, is damaged.
    newer_hello "$work/v2" "2032-01-01 00:00:00"
    pack "$work/v2" "$work/setup-v2.exe" --form append
    corrupt_entry "$work/setup-v2.exe" hello.exe
    start_installer "$work/setup-v2.exe" --UPDATE "$kHelloDir"
    expect_exit_unseen 4
    expect_hello_installed "$build/examples/hello" en "$kHelloDir" yes
}
