# Run by cpack after the (stripped) install into its staging folder, before
# the Debian package is made: every ELF file of the package loses the
# sections a Debian package leaves out (.comment, .note, as dh_strip does),
# and the package's dependencies on the system's shared libraries, as
# dpkg-shlibdeps finds them for those files, go in front of the fixed ones of
# CPACK_DEBIAN_PACKAGE_DEPENDS.
#
# CPack's own dependency step (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) stays off: it
# takes every shared object below /usr/lib for a library of the linker and
# calls ldconfig from the maintainer scripts, and the suite ships none (the
# shell extension below /usr/lib/norvo is loaded with dlopen).
find_program(NORVO_SHLIBDEPS dpkg-shlibdeps)
if(NOT NORVO_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing (dpkg-dev)")
endif()

file(GLOB_RECURSE _norvo_files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(_norvo_elf_files)
foreach(_file IN LISTS _norvo_files)
    if(NOT IS_SYMLINK "${_file}")
        file(READ "${_file}" _magic LIMIT 4 HEX)
        if(_magic STREQUAL "7f454c46")
            list(APPEND _norvo_elf_files "${_file}")
        endif()
    endif()
endforeach()
if(NOT _norvo_elf_files)
    message(FATAL_ERROR "no program in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

find_program(NORVO_OBJCOPY objcopy)
if(NOT NORVO_OBJCOPY)
    message(FATAL_ERROR "objcopy is missing (binutils)")
endif()
foreach(_file IN LISTS _norvo_elf_files)
    execute_process(COMMAND ${NORVO_OBJCOPY} --remove-section=.comment --remove-section=.note "${_file}"
        RESULT_VARIABLE _norvo_objcopy_result)
    if(NOT _norvo_objcopy_result EQUAL 0)
        message(FATAL_ERROR "objcopy could not prepare ${_file}")
    endif()
endforeach()

# dpkg-shlibdeps wants a debian/control in its working folder; an empty one
# outside the staging folder does.
get_filename_component(_norvo_work "${CPACK_TEMPORARY_DIRECTORY}/../norvo-shlibdeps" ABSOLUTE)
file(REMOVE_RECURSE "${_norvo_work}")
file(WRITE "${_norvo_work}/debian/control" "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${NORVO_SHLIBDEPS} -O ${_norvo_elf_files}
    WORKING_DIRECTORY "${_norvo_work}"
    OUTPUT_VARIABLE _norvo_shlibs
    ERROR_VARIABLE _norvo_shlibs_error
    RESULT_VARIABLE _norvo_shlibs_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${_norvo_work}")
if(NOT _norvo_shlibs_result EQUAL 0 OR NOT _norvo_shlibs MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps: ${_norvo_shlibs_error}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
