# Installers signed after packing, as software makers ship them: osslsigncode signs and verifies
# both forms, the packer's --verify and the installer find the payload, and one changed byte of the
# payload is refused by the signature check and by the installer alike.

# A self-signed code-signing certificate of the case's own.
make_certificate() {
    openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Tarnwell Test Signer" -days 30 \
        -keyout "$work/key.pem" -out "$work/cert.pem" >>"$work/sign.log" 2>&1 || fail "openssl made no certificate"
}

sign() {
    osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n Hello -in "$1" -out "$2" \
        >>"$work/sign.log" 2>&1 || fail "osslsigncode could not sign $1: $(cat "$work/sign.log")"
}

signature_holds() {
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >>"$work/sign.log" 2>&1
}

# The offset of the stored data of entry NAME in an installer of either form: behind the record's
# name, which follows its u32 length.
entry_data_offset_anywhere() {
    python3 - "$1" "$2" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], 'rb').read()
name = sys.argv[2].encode('utf-16-le')
at = data.find(struct.pack('<I', len(sys.argv[2])) + name)
if at < 0 or data.find(struct.pack('<I', len(sys.argv[2])) + name, at + 1) >= 0:
    sys.exit('no single entry ' + sys.argv[2])
print(at + 4 + len(name))
PYTHON
}

signed_case() {
    local form=$1 at old
    make_certificate
    pack "$build/examples/hello" "$work/unsigned.exe" --form "$form"
    sign "$work/unsigned.exe" "$work/setup.exe"
    signature_holds "$work/setup.exe" || fail "the signature of the $form form does not verify: $(cat "$work/sign.log")"
    "$build/bin/tarnwell-pack" --verify "$work/setup.exe" >>"$work/pack.log" 2>&1 ||
        fail "tarnwell-pack --verify refuses the signed installer: $(cat "$work/pack.log")"

    # One byte of a payload entry changed behind the signature's back.
    cp "$work/setup.exe" "$work/tampered.exe"
    at=$(entry_data_offset_anywhere "$work/tampered.exe" 'data\greeting.txt') || fail "$at"
    old=$(od -An -tu1 -j "$at" -N1 "$work/tampered.exe" | tr -d ' ')
    printf "\\x$(printf %02x $((old ^ 0xFF)))" | dd of="$work/tampered.exe" bs=1 seek="$at" conv=notrunc status=none
    ! signature_holds "$work/tampered.exe" || fail "the signature still verifies with a changed payload byte"
    expect_refused_as_corrupted "$work/tampered.exe" 'data\greeting.txt'

    start_installer "$work/setup.exe"
    install_in_window "Hello Setup" "Installation completed successfully."
    expect_hello_installed "$build/examples/hello" en "$kHelloDir" yes
}

case_signed_resource() {
    signed_case resource
}

case_signed_append() {
    signed_case append
}
