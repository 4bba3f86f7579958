# Runs an installer built on the payload probe under wine and checks that it finds its payload:
# every file of the source folder is listed with its size and decoded to the same bytes.
#   FORM       resource or append: packs SOURCE onto PROBE first; linked: INSTALLER has it linked in
#   PACK       tarnwell-pack
#   PROBE      the probe executable (the stub of the packed forms)
#   INSTALLER  the probe with its payload linked in (form linked)
#   SOURCE     the payload folder
#   WORK       a scratch folder
#   WINE_RUN   cmake/wine-run
cmake_minimum_required(VERSION 3.25)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${ARGN}\nexit ${code}\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out)
set(source ${SOURCE})
set(arguments)
if(FORM STREQUAL "linked")
    set(installer ${INSTALLER})
else()
    # A real program as one more entry: large enough for zlib, and binary.
    set(source ${WORK}/source)
    file(COPY ${SOURCE}/ DESTINATION ${source})
    file(COPY_FILE ${PROBE} ${source}/bin/probe-copy.exe)
    set(installer ${WORK}/probe-${FORM}.exe)
    run(${PACK} ${source} -o ${installer} --form ${FORM} --stub ${PROBE} --quiet)
    run(${PACK} --list ${installer})
    foreach(method raw run zlib)
        if(NOT out MATCHES " ${method} ")
            message(FATAL_ERROR "no entry stored as ${method}:\n${out}")
        endif()
    endforeach()
    set(arguments --checksum)
endif()

run(${WINE_RUN} ${installer} ${arguments} Z:${WORK}/out)
string(REPLACE "\r" "" listed "${out}")
string(REGEX REPLACE "\n$" "" listed "${listed}")
string(REPLACE "\n" ";" listed "${listed}")
list(SORT listed)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${source} ${source}/*)
set(expected)
foreach(file ${files})
    file(SIZE ${source}/${file} size)
    string(REPLACE "/" "\\" name "${file}")
    list(APPEND expected "${name} ${size}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${source}/${file} ${WORK}/out/${file}
        RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${file}: decoded under wine to different bytes")
    endif()
endforeach()
list(SORT expected)
if(NOT listed STREQUAL expected)
    message(FATAL_ERROR "the probe listed\n  ${listed}\nbut the folder holds\n  ${expected}")
endif()
list(LENGTH expected count)
message(STATUS "${FORM}: ${count} entries found and decoded under wine")
