# tarnwell_add_payload(<target> SOURCE_DIR <folder> [OPTIONS <tarnwell-pack options>...])
#
# Packs the folder into a payload archive with tarnwell-pack and links it into the target as its
# RCDATA resource 103 through the project's resource compiler, so that one target builds a whole
# installer: the target's sources are the installer's own (or the stub's), the folder holds
# "install.script" and the files to install. The archive is packed again whenever a file of the
# folder, the packer or an uninstaller changes.
#
# The packer is TARNWELL_PACK: this project sets it to the one it builds; elsewhere it is looked
# for on the PATH. The packer adds the uninstaller that the folder lacks from its own folder; in
# this project they are built there (bin/), so packing waits for them.
function(tarnwell_add_payload target)
    cmake_parse_arguments(P "" "SOURCE_DIR" "OPTIONS" ${ARGN})
    if(NOT P_SOURCE_DIR)
        message(FATAL_ERROR "tarnwell_add_payload(${target}): SOURCE_DIR is required")
    endif()
    if(NOT TARNWELL_PACK)
        find_program(TARNWELL_PACK tarnwell-pack REQUIRED)
    endif()
    get_filename_component(source ${P_SOURCE_DIR} ABSOLUTE)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-payload)
    set(archive ${folder}/payload.bin)
    set(script ${folder}/payload.rc)

    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false ${source}/*)
    add_custom_command(OUTPUT ${archive}
        COMMAND ${TARNWELL_PACK} ${source} -o ${archive} --form archive --quiet ${P_OPTIONS}
        DEPENDS ${inputs} ${TARNWELL_PACK}
            $<TARGET_NAME_IF_EXISTS:_unsetup>
        COMMENT "Packing the payload of ${target}"
        VERBATIM)

    # Resource scripts take file names as C strings: backslashes doubled, no quotes possible.
    if(archive MATCHES "\"")
        message(FATAL_ERROR "tarnwell_add_payload(${target}): the build folder's path holds a quote")
    endif()
    string(REPLACE "\\" "\\\\" quoted "${archive}")
    file(CONFIGURE OUTPUT ${script} CONTENT "103 RCDATA \"${quoted}\"\n" @ONLY)
    set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS ${archive})
    target_sources(${target} PRIVATE ${script} ${archive})
endfunction()
