# The folder on PATH and the file types that the program opens: what the registry holds before an
# installation, after it and after the uninstallation, byte for byte.

kMachineEnvironment='HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
kUserEnvironment='HKEY_CURRENT_USER\Environment'
kMachineClasses='HKEY_LOCAL_MACHINE\Software\Classes'
kHelloProgId=Hello.File

# The value NAME (any case) of KEY as the registry stores it, from an export: its type and its bytes
# in hexadecimal, or "absent".
raw_value() {
    local file=$work/value.reg
    rm -f "$file"
    if ! wine_run regedit /E "Z:${file//\//\\}" "$1" >/dev/null 2>&1 || [ ! -s "$file" ]; then
        echo absent
        return
    fi
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | python3 -c '
import re, sys
key, name = sys.argv[1].lower(), sys.argv[2].lower()
text = re.sub(r"\\\n\s*", "", sys.stdin.read())
section = None
for line in text.split("\n"):
    if line.startswith("["):
        section = line[1:-1].lower()
        continue
    if section != key:
        continue
    m = re.match(r"^(@|\"((?:[^\"\\]|\\.)*)\")=(.*)$", line)
    if not m or (m.group(1) == "@" and name != "@") or (m.group(1) != "@" and
                                                           re.sub(r"\\(.)", r"\1", m.group(2)).lower() != name):
        continue
    data = m.group(3)
    if data.startswith("\""):
        value = re.sub(r"\\(.)", r"\1", data[1:-1])
        print("sz", (value + "\0").encode("utf-16-le").hex())
    elif data.startswith("hex(2):"):
        print("expand", data[7:].replace(",", ""))
    elif data.startswith("hex:"):
        print("binary", data[4:].replace(",", ""))
    else:
        print("other", data)
    sys.exit(0)
print("absent")' "$1" "$2"
}

# The text of a REG_SZ or REG_EXPAND_SZ value from raw_value, without its terminator.
value_text() {
    python3 -c 'import sys; t = bytes.fromhex(sys.argv[1]).decode("utf-16-le"); print(t[:-1] if t.endswith("\0") else t)' \
        "${1#* }"
}

# What a value of TYPE (REG_SZ or REG_EXPAND_SZ) holding TEXT is stored as, written by the system
# into a scratch value beside the real one.
stored_as() {
    local key=$1 type=$2 text=$3 raw
    wine_run reg add "$key" /v TarnwellExpected /t "$type" /d "$text" /f >/dev/null 2>&1 ||
        fail "could not write the scratch value"
    raw=$(raw_value "$key" TarnwellExpected)
    wine_run reg delete "$key" /v TarnwellExpected /f >/dev/null 2>&1
    echo "$raw"
}

reg_type_of() {
    case "${1%% *}" in
        sz) echo REG_SZ ;;
        *) echo REG_EXPAND_SZ ;;
    esac
}

# Hello with a folder of tools, which its script puts on PATH.
hello_with_tools() {
    copy_example hello "$1"
    mkdir -p "$1/bin"
    printf 'a tool\r\n' >"$1/bin/tool.txt"
    set_script_key "$1" copy-files 'hello.exe|readme.txt|licence.txt|data\*|bin\*'
    set_script_key "$1" add-to-path bin
}

# The installation folder that the uninstall entry of HIVE (HKLM or HKCU) names.
installed_folder() {
    local hive=HKEY_LOCAL_MACHINE
    [ "$1" = HKLM ] || hive=HKEY_CURRENT_USER
    reg_values "$hive\\${kHelloKey#HKLM\\}" | sed -n 's/^InstallLocation=//p'
}

uninstall_hello() {
    local code=0
    wine_run "$registered_command" "$1" "${kHelloKey#HKLM\\}" QuietUninstallString >>"$work/wine.log" 2>&1 ||
        code=$?
    [ "$code" = 0 ] || fail "the uninstaller ended with exit code $code"
    wait_folder_gone "$2"
}

# Installs with ARGS, checks that PATH of KEY gained the tools' folder and nothing else, and
# uninstalls: PATH is as it was, byte for byte. Then again with an entry that the user adds in
# between, which stays with everything else.
path_round_trip() {
    local key=$1 hive=$2 before after dir expected type
    shift 2
    before=$(raw_value "$key" Path)
    type=$(reg_type_of "$before")
    start_installer "$work/setup.exe" "$@"
    expect_exit_unseen 0
    dir=$(installed_folder "$hive")
    [ -n "$dir" ] || fail "no installation found"
    after=$(raw_value "$key" Path)
    if [ "$before" = absent ]; then
        expected=$(stored_as "$key" REG_EXPAND_SZ "$dir\\bin")
    else
        expected=$(stored_as "$key" "$type" "$(value_text "$before");$dir\\bin")
    fi
    [ "$after" = "$expected" ] || fail "PATH after the installation: $(value_text "$after") (${after%% *})"
    uninstall_hello "$hive" "$dir"
    [ "$(raw_value "$key" Path)" = "$before" ] ||
        fail "PATH after the uninstallation: $(value_text "$(raw_value "$key" Path)")"

    start_installer "$work/setup.exe" "$@"
    expect_exit_unseen 0
    after=$(raw_value "$key" Path)
    wine_run reg add "$key" /v Path /t "$type" /d "$(value_text "$after");C:\\Later\\bin" /f >/dev/null 2>&1 ||
        fail "could not add an entry to PATH"
    if [ "$before" = absent ]; then
        expected=$(stored_as "$key" REG_EXPAND_SZ 'C:\Later\bin')
    else
        expected=$(stored_as "$key" "$type" "$(value_text "$before");C:\\Later\\bin")
    fi
    uninstall_hello "$hive" "$dir"
    after=$(raw_value "$key" Path)
    [ "$after" = "$expected" ] || fail "PATH after an entry was added and the program uninstalled: $(value_text "$after")"
}

case_path_all_users() {
    hello_with_tools "$work/tool"
    pack "$work/tool" "$work/setup.exe"
    path_round_trip "$kMachineEnvironment" HKLM /S
}

# The user has no PATH of his own at first: the installation makes one, of type REG_EXPAND_SZ, and
# the uninstallation deletes it again; an entry that he added since keeps it.
case_path_per_user() {
    hello_with_tools "$work/tool"
    set_script_key "$work/tool" prefer-shared no
    pack "$work/tool" "$work/setup.exe"
    wine_run reg delete "$kUserEnvironment" /v Path /f >/dev/null 2>&1 || true
    path_round_trip "$kUserEnvironment" HKCU /S /CURRENTUSER
    wine_run reg add "$kUserEnvironment" /v Path /t REG_SZ /d 'C:\Mine;%SystemRoot%\mine' /f >/dev/null 2>&1 ||
        fail "could not write the user's PATH"
    path_round_trip "$kUserEnvironment" HKCU /S /CURRENTUSER
}

# Hello opens its documents: the program is the test's file opener, which writes what it was given.
hello_with_types() {
    copy_example hello "$1"
    cp "$file_opener" "$1/opener.exe"
    set_script_key "$1" exe-file opener.exe
    set_script_key "$1" copy-files 'opener.exe|hello.exe|readme.txt|licence.txt|data\*'
    set_script_key "$1" file-types '.tnw|.tnx'
    set_script_key "$1" file-type-description 'Hello document'
    [ "${per_user:-}" != yes ] || set_script_key "$1" prefer-shared no
}

# A key of CLASSES with everything below it, as an export writes it.
class_export() {
    local file=$work/class.reg
    rm -f "$file"
    if wine_run regedit /E "Z:${file//\//\\}" "$1\\$2" >/dev/null 2>&1 && [ -s "$file" ]; then
        iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | tail -n +2
    else
        echo absent
    fi
}

# The text of a key's default value, or "absent".
default_text() {
    local raw
    raw=$(raw_value "$1" @)
    if [ "$raw" = absent ]; then echo absent; else value_text "$raw"; fi
}

# Installs with ARGS into the classes CLASSES of the entry's HIVE: the types are registered, a file
# of one opens in the program through the shell (when OPEN is yes), and the uninstallation takes
# back the ProgID and the references, leaving another program's default as it was.
file_types_round_trip() {
    local classes=$1 hive=$2 open=$3 dir exe document='C:\docs\a letter.tnw' opened before type
    shift 3
    hello_with_types "$work/types"
    pack "$work/types" "$work/setup.exe"
    wine_run reg add "$classes\\.tnx" /ve /d Other.Document /f >/dev/null 2>&1 ||
        fail "could not register another program's type"
    before=$(class_export "$classes" .tnx)
    start_installer "$work/setup.exe" "$@"
    expect_exit_unseen 0
    dir=$(installed_folder "$hive")
    exe="$dir\\opener.exe"
    [ "$(default_text "$classes\\$kHelloProgId")" = "Hello document" ] ||
        fail "the ProgID holds: $(class_export "$classes" $kHelloProgId)"
    [ "$(default_text "$classes\\$kHelloProgId\\DefaultIcon")" = "$exe,0" ] ||
        fail "the icon: $(class_export "$classes" $kHelloProgId)"
    [ "$(default_text "$classes\\$kHelloProgId\\shell\\open\\command")" = "\"$exe\" \"%1\"" ] ||
        fail "the open command: $(class_export "$classes" $kHelloProgId)"
    [ "$(default_text "$classes\\.tnw")" = "$kHelloProgId" ] || fail ".tnw: $(class_export "$classes" .tnw)"
    [ "$(default_text "$classes\\.tnx")" = "Other.Document" ] || fail ".tnx: $(class_export "$classes" .tnx)"
    for type in .tnw .tnx; do
        [ "$(reg_values "$classes\\$type\\OpenWithProgids")" = "$kHelloProgId=hex(0):" ] ||
            fail "$type offers: $(reg_values "$classes\\$type\\OpenWithProgids")"
    done

    if [ "$open" = yes ]; then
        mkdir -p "$(unix_path 'C:\docs')"
        printf 'Dear reader\r\n' >"$(unix_path "$document")"
        wine_run "$file_opener" --open "$document" >>"$work/wine.log" 2>&1 || fail "the shell opened nothing"
        opened=$(unix_path "$dir\\opened.txt")
        [ -f "$opened" ] || fail "the program was not started with the document"
        [ "$(cat "$opened")" = "$document" ] || fail "the program was given: $(cat "$opened")"
        rm "$opened"
    fi

    uninstall_hello "$hive" "$dir"
    expect_no_key "$classes\\$kHelloProgId"
    expect_no_key "$classes\\.tnw"
    [ "$(class_export "$classes" .tnx)" = "$before" ] ||
        fail ".tnx after the uninstallation: $(class_export "$classes" .tnx)"
}

case_file_types_open() {
    file_types_round_trip "$kMachineClasses" HKLM yes /S
}

# The user's own classes. Windows merges them with the machine's into HKEY_CLASSES_ROOT, where the
# shell looks; wine 8 shows the machine's there only, so its shell opens nothing of a per-user type.
case_file_types_per_user() {
    per_user=yes
    file_types_round_trip 'HKEY_CURRENT_USER\Software\Classes' HKCU no /S /CURRENTUSER
}

# Extensions that run what they open: both packers refuse them, and so does an installer whose
# script was changed after packing, before it writes anything, with its window and silently.
case_protected_types_refused() {
    local output alert
    hello_with_types "$work/types"
    set_script_key "$work/types" file-types '.tnw|.EXE|.js'
    output=$("$build/bin/tarnwell-pack" "$work/types" -o "$work/refused.exe" 2>&1) && fail "the packer packed .EXE"
    [[ $output == *'the file type ".EXE" is one that Windows protects'* ]] || fail "the packer said: $output"
    [[ $output == *'the file type ".js" is one that Windows protects'* ]] || fail "the packer said: $output"
    output=$(wine_run "$build/bin/tarnwell-pack.exe" "Z:${work//\//\\}\\types" -o "Z:${work//\//\\}\\refused.exe" 2>&1) &&
        fail "the Windows packer packed .EXE"
    [[ $output == *'the file type ".EXE" is one that Windows protects'* ]] || fail "the Windows packer said: $output"
    [ ! -e "$work/refused.exe" ] || fail "a packer wrote the installer"

    set_script_key "$work/types" file-types '.tnw|.exf'
    pack "$work/types" "$work/setup.exe" --method store --form append
    replace_in_script "$work/setup.exe" 'file-types=.tnw|.exf' 'file-types=.tnw|.exe'
    full_snapshot "$work/before-full.txt"
    start_installer "$work/setup.exe"
    alert=$(wait_window Tarnwell)
    expect_alert "$alert" Tarnwell \
        'The file type ".exe" in the "INSTALL.SCRIPT" file cannot be given to the program: Windows protects it, as opening such a file runs a program.' OK
    press "$alert" Return
    expect_exit 3
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 3
    expect_same_prefix "$work/before-full.txt"
    expect_no_key "$kMachineClasses\\$kHelloProgId"
}

# A registration that fails after PATH and the types were written takes both back exactly.
case_additions_rolled_back() {
    local path before_tnx
    hello_with_tools "$work/both"
    cp "$file_opener" "$work/both/opener.exe"
    set_script_key "$work/both" exe-file opener.exe
    set_script_key "$work/both" copy-files 'opener.exe|hello.exe|readme.txt|licence.txt|data\*|bin\*'
    set_script_key "$work/both" file-types '.tnw|.tnx'
    pack "$work/both" "$work/setup.exe"
    wine_run reg add "$kMachineClasses\\.tnx" /ve /d Other.Document /f >/dev/null 2>&1 ||
        fail "could not register another program's type"
    wine_run "$volatile_key" HKLM "${kUninstallKey#HKLM\\}" >>"$work/wine.log" 2>&1 ||
        fail "the list of installed programs could not be made volatile"
    path=$(raw_value "$kMachineEnvironment" Path)
    before_tnx=$(class_export "$kMachineClasses" .tnx)
    full_snapshot "$work/before-full.txt"
    start_installer "$work/setup.exe" /S
    expect_exit_unseen 4
    expect_same_prefix "$work/before-full.txt"
    [ "$(raw_value "$kMachineEnvironment" Path)" = "$path" ] ||
        fail "PATH after the rollback: $(value_text "$(raw_value "$kMachineEnvironment" Path)")"
    [ "$(class_export "$kMachineClasses" .tnx)" = "$before_tnx" ] ||
        fail ".tnx after the rollback: $(class_export "$kMachineClasses" .tnx)"
    expect_no_key "$kMachineClasses\\$kHelloProgId"
    expect_no_key "$kMachineClasses\\.tnw"
}
