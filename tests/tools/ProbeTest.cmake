# Runs an installer built on the payload probe under wine and checks that it finds its payload:
# every file of the source folder is listed with its size and decoded to the same bytes.
#   FORM       resource or append: packs SOURCE onto PROBE first; resource-added: the same onto a
#              copy of PROBE with one more section behind its relocations, so that the packer adds
#              a section instead of rebuilding the stub's resources in place; linked: INSTALLER has
#              it linked in
#   PACK       tarnwell-pack
#   PROBE      the probe executable (the stub of the packed forms)
#   OBJCOPY    the cross objcopy (form resource-added)
#   INSTALLER  the probe with its payload linked in (form linked)
#   SOURCE     the payload folder
#   WORK       a scratch folder
#   WINE_RUN   cmake/wine-run
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/RunCommand.cmake)

# The little-endian number of size bytes at offset in the file.
function(read_number file offset size variable)
    file(READ ${file} hex OFFSET ${offset} LIMIT ${size} HEX)
    set(digits "")
    math(EXPR at "2 * (${size} - 1)")
    while(at GREATER_EQUAL 0)
        string(SUBSTRING ${hex} ${at} 2 byte)
        string(APPEND digits ${byte})
        math(EXPR at "${at} - 2")
    endwhile()
    math(EXPR number "0x${digits}")
    set(${variable} ${number} PARENT_SCOPE)
endfunction()

# A PE file's number of sections (prefix_count), the name of its last one in hex (prefix_last) and
# the first address behind its image (prefix_end).
function(read_layout file prefix)
    read_number(${file} 60 4 pe)
    math(EXPR at "${pe} + 6")
    read_number(${file} ${at} 2 count)
    math(EXPR at "${pe} + 20")
    read_number(${file} ${at} 2 optional_size)
    math(EXPR optional "${pe} + 24")
    math(EXPR at "${optional} + 28")
    read_number(${file} ${at} 4 base)
    math(EXPR at "${optional} + 56")
    read_number(${file} ${at} 4 image_size)
    math(EXPR at "${optional} + ${optional_size} + 40 * (${count} - 1)")
    file(READ ${file} last OFFSET ${at} LIMIT 8 HEX)
    math(EXPR end "${base} + ${image_size}" OUTPUT_FORMAT HEXADECIMAL)
    set(${prefix}_count ${count} PARENT_SCOPE)
    set(${prefix}_last ${last} PARENT_SCOPE)
    set(${prefix}_end ${end} PARENT_SCOPE)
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
    # A file of a few blocks, which the packer deflates block by block into one stream.
    set(lines "")
    foreach(i RANGE 0 99)
        string(APPEND lines "line ${i}: the payload probe decodes a large entry made of blocks\n")
    endforeach()
    string(REPEAT "${lines}" 450 large)
    file(WRITE ${source}/data/large.txt "${large}")
    set(installer ${WORK}/probe-${FORM}.exe)
    set(stub ${PROBE})
    set(form ${FORM})
    if(FORM STREQUAL "resource-added")
        read_layout(${PROBE} probe)
        set(stub ${WORK}/probe-extra.exe)
        run(${OBJCOPY} --add-section .extra=${SOURCE}/readme.txt
            --set-section-flags .extra=contents,alloc,load,readonly,data
            --change-section-address .extra=${probe_end} ${PROBE} ${stub})
        set(form resource)
    endif()
    run(${PACK} ${source} -o ${installer} --form ${form} --stub ${stub} --quiet)
    if(form STREQUAL "resource")
        read_layout(${stub} before)
        read_layout(${installer} after)
        set(expected_count ${before_count})
        set(expected_last ${before_last})
        if(FORM STREQUAL "resource-added")
            math(EXPR expected_count "${before_count} + 1")
            set(expected_last 2e72737263320000)  # ".rsrc2"
        endif()
        if(NOT after_count EQUAL expected_count OR NOT after_last STREQUAL expected_last)
            message(FATAL_ERROR "${FORM}: ${after_count} sections, the last one ${after_last}; "
                "expected ${expected_count}, the last one ${expected_last}")
        endif()
    endif()
    run(${PACK} --list ${installer})
    foreach(method raw run zlib)
        if(NOT out MATCHES " ${method} ")
            message(FATAL_ERROR "no entry stored as ${method}:\n${out}")
        endif()
    endforeach()
    set(arguments --checksum)
endif()

run(${WINE_RUN} ${installer} ${arguments} Z:${WORK}/out)
string(REGEX REPLACE "\n$" "" listed "${out}")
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
