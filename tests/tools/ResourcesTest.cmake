# What Windows reads of the installer's file properties and icon, under wine: installers of both
# forms packed onto the real stub with a version, a publisher and the maker's icon, and the two
# uninstallers with the version resource that the build gives them.
#   PACK, PROBE, STUB, ICON (the maker's icon: 16, 32 and 48 pixels), BIN (where the uninstallers
#   are), WORK, WINE_RUN
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/RunCommand.cmake)

function(expect text expected what)
    if(NOT text STREQUAL expected)
        message(FATAL_ERROR "${what}: Windows reads\n${text}\nexpected\n${expected}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source)
file(WRITE ${WORK}/source/install.script
    "nazwa=Księgowość\nname=Ledger\nexe-file=ledger.exe\ncopy-files=*\nversion=3.1.4-rc2\n"
    "publisher=Example Ltd\ncopyright=(c) Example\ncopyright-pl=(c) Przykład\n")
file(WRITE ${WORK}/source/ledger.exe "not a program")

set(expected
"version 3.1.4.0
0415 CompanyName=Example Ltd
0415 FileDescription=Instalator programu Księgowość
0415 FileVersion=3.1.4-rc2
0415 LegalCopyright=(c) Przykład
0415 ProductName=Księgowość
0415 ProductVersion=3.1.4-rc2
0409 CompanyName=Example Ltd
0409 FileDescription=Księgowość Setup
0409 FileVersion=3.1.4-rc2
0409 LegalCopyright=(c) Example
0409 ProductName=Księgowość
0409 ProductVersion=3.1.4-rc2
icon 16x16 32
icon 32x32 32
icon 48x48 32
")
foreach(form resource append)
    set(installer ${WORK}/ledger-${form}.exe)
    run(${PACK} ${WORK}/source -o ${installer} --form ${form} --stub ${STUB} --icon ${ICON} --quiet)
    run(${WINE_RUN} ${PROBE} --resources Z:${installer})
    expect("${out}" "${expected}" "${form} form")
    run(${PACK} --verify ${installer})
endforeach()

# The uninstaller is one program under two names, so both describe it alike.
foreach(program _unsetup _unsetupu)
    run(${WINE_RUN} ${PROBE} --resources Z:${BIN}/${program}.exe)
    string(REGEX MATCHALL "[0-9a-f]+ FileDescription=[^\n]*" descriptions "${out}")
    expect("${descriptions}" "0415 FileDescription=Deinstalator programów;0409 FileDescription=Program uninstaller"
        "${program}.exe")
endforeach()
message(STATUS "version resources and icons as Windows reads them")
