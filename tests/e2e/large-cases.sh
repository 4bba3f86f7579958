# One file of 300 MB: installed byte for byte with the installer's private memory bounded, and cut
# off by a full disk in its middle, which leaves nothing. The file is made for the case and deleted
# with it, whatever the outcome.

kLargeMiB=300
# The bound on the installer's private memory (RssAnon, which holds wine's own heap too): a few MiB
# of wine and the installer, one piece of decoded output, and the archive's index.
kPrivateBoundKiB=$((32 * 1024))

# A payload of one large file from a fixed seed: megabytes of noise and of text by turns.
make_large_payload() {
    local folder=$1
    mkdir -p "$folder"
    printf 'detect-lang=yes\r\nname=Large\r\nexe-file=large.bin\r\ncopy-files=large.bin\r\n' >"$folder/install.script"
    python3 - "$folder/large.bin" "$kLargeMiB" <<'PY'
import random, sys
path, mib = sys.argv[1], int(sys.argv[2])
r = random.Random(16)
text = b"".join(b"line %d of a large file that compresses well\n" % i for i in range(30000))[: 1 << 20]
with open(path, "wb") as f:
    for i in range(mib):
        f.write(r.randbytes(1 << 20) if i % 2 else text)
PY
    touch -d '2024-05-06 07:08:09.1234567' "$folder/large.bin"
    big_files+=("$folder")
}

# The processes below PID, the installer that wine runs among them.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# Waits for the started installer to end, sampling the private memory (RssAnon) of its processes
# every few milliseconds; prints the largest value in KiB. A buffer as large as the file would stay
# resident for seconds, far longer than a sample takes.
peak_private_while_running() {
    local peak=0 pid value deadline=$((SECONDS + kTimeout))
    while program_running; do
        for pid in $(descendants "$program"); do
            value=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
            [ -z "$value" ] || [ "$value" -le "$peak" ] || peak=$value
        done
        [ $SECONDS -lt $deadline ] || fail "the installer did not end within $kTimeout s"
        sleep 0.02
    done
    echo "$peak"
}

case_large_file() {
    local dir='C:\Large' peak packed installed
    make_large_payload "$work/large"
    # Level 1: the case is about installing, and the file is packed quickly.
    pack "$work/large" "$work/setup.exe" --level 1
    big_files+=("$work/setup.exe" "$(unix_path "$dir")")
    # An update needs an installation to bring up to date: its data file is all there is of it.
    mkdir -p "$(unix_path "$dir")"
    printf 'name=Large\r\n' >"$(unix_path "$dir\\Large.uns")"
    start_installer "$work/setup.exe" --UPDATE "$dir"
    peak=$(peak_private_while_running)
    expect_exit 0
    packed=$work/large/large.bin
    installed=$(unix_path "$dir\\large.bin")
    [ "$(stat -c %s "$installed")" = "$(stat -c %s "$packed")" ] ||
        fail "large.bin has $(stat -c %s "$installed") bytes, the packed file $(stat -c %s "$packed")"
    [ "$(sha256sum <"$installed")" = "$(sha256sum <"$packed")" ] || fail "large.bin differs from the packed file"
    expect_installed "$work/large" "$dir" large.bin
    expect_no_temporaries "$dir"
    echo "peak private memory of the installer: $peak KiB" >>"$work/memory.log"
    [ "$peak" -gt 0 ] || fail "no memory figure was read"
    [ "$peak" -le "$kPrivateBoundKiB" ] || fail "the installer took $peak KiB of private memory"
}

# A disk of 64 MiB takes the data file, the uninstaller and a part of the large file: the question
# comes once the disk is full, with that part gone already; Cancel leaves the disk empty.
case_large_file_disk_full() {
    local disk dir='T:\Large' main question end
    mount_drive_t 64m
    make_large_payload "$work/large"
    pack "$work/large" "$work/setup.exe" --level 1 --form append
    big_files+=("$work/setup.exe")
    start_until_disk_question "$work/setup.exe" "$dir" "Large Setup"
    expect_alert "$question" "Large Setup" "There is no space on the destination disk.

You can try to delete some unused files and press the Retry button or cancel installation by pressing the Cancel button." "Retry   Cancel"
    [ ! -e "$disk/Large/large.bin" ] || fail "the part of large.bin written stayed while the question was open"
    expect_no_temporaries "$dir"
    press "$question" Escape
    wait_gone "$question"
    end=$(wait_window "Large Setup" "$main" "$question")
    expect_alert "$end" "Large Setup" "$kCancelled" OK
    press "$end" Return
    expect_exit 1
    [ -z "$(ls -A "$disk")" ] || fail "left on the disk: $(ls -AR "$disk")"
}

# Files of every kind in solid blocks of 1 MiB: texts, noise small and large, programs (the x86
# filter), copies of earlier files and one file larger than a block. The blocks after the one being
# written are decoded ahead on threads; every file arrives byte for byte with its time, and the
# installer holds no more than its three blocks besides what the large-file case allows it.
case_solid_blocks() {
    local dir='C:\Solid' peak entries=() entry
    local payload=$work/solid
    mkdir -p "$payload"
    printf 'name=Solid\r\nexe-file=bin\\app.exe\r\ncopy-files=*\r\n' >"$payload/install.script"
    python3 - "$payload" "$(unix_path 'C:\windows\system32\notepad.exe')" <<'PY'
import os, random, shutil, sys
root, program = sys.argv[1], sys.argv[2]
r = random.Random(28)
for folder in ("bin", "data", "docs", "res"):
    os.makedirs(os.path.join(root, folder), exist_ok=True)
shutil.copyfile(program, os.path.join(root, "bin", "app.exe"))
shutil.copyfile(program, os.path.join(root, "res", "app-copy.exe"))
for i in range(120):
    text = b"".join(b"entry %d of file %d: some text that compresses\r\n" % (j, i) for j in range(r.randint(1, 900)))
    with open(os.path.join(root, "docs", "page%03d.txt" % i), "wb") as f:
        f.write(text)
    with open(os.path.join(root, "data", "blob%03d.bin" % i), "wb") as f:
        f.write(r.randbytes(r.choice((300, 5000, 70000))))
shutil.copyfile(os.path.join(root, "docs", "page007.txt"), os.path.join(root, "res", "page007.txt"))
with open(os.path.join(root, "data", "big.log"), "wb") as f:
    f.write(b"".join(b"a line of a log larger than a block %d\r\n" % j for j in range(60000)))
PY
    find "$payload" -type f -exec touch -d '2024-05-06 07:08:09' {} +
    pack "$payload" "$work/setup.exe" --method solid --solid-block 1M
    "$build/bin/tarnwell-pack" --list "$work/setup.exe" | grep -q ' solid blocks, ' ||
        fail "the installer has no solid blocks"
    mkdir -p "$(unix_path "$dir")"
    printf 'name=Solid\r\n' >"$(unix_path "$dir\\Solid.uns")"
    start_installer "$work/setup.exe" --UPDATE "$dir"
    peak=$(peak_private_while_running)
    expect_exit 0
    while IFS= read -r entry; do
        entries+=("${entry//\//\\}")
    done < <(cd "$payload" && find . -type f ! -name install.script -printf '%P\n')
    expect_installed "$payload" "$dir" "${entries[@]}"
    expect_no_temporaries "$dir"
    echo "peak private memory of the installer: $peak KiB" >>"$work/memory.log"
    [ "$peak" -gt 0 ] || fail "no memory figure was read"
    [ "$peak" -le $((kPrivateBoundKiB + 3 * 1024)) ] || fail "the installer took $peak KiB of private memory"
}
