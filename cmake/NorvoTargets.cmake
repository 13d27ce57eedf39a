# Helpers that keep every folder's CMakeLists short: a folder is one library,
# its sources are every .cpp/.h/.qrc below it, down to the sub-folders that
# have a CMakeLists.txt of their own (each of those is a library of its own).
# A folder's main.cpp belongs to the program built from it, not to the library.
#
# Implementation files of one platform ("<name>_linux.cpp", "_win", "_mac")
# live under platform/ only and are never picked up here: platform/ names
# them in lists chosen by build conditions (norvo_check_platform_sources).

set(_norvo_platform_file_regex "_(linux|win|mac)\\.cpp$")

function(norvo_collect_sources out dir)
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS
        "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
    list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
    list(FILTER _src EXCLUDE REGEX "${_norvo_platform_file_regex}")
    norvo_drop_own_folders(_src ${dir})
    set(${out} ${_src} PARENT_SCOPE)
endfunction()

# norvo_drop_own_folders(<list variable> <dir>): removes from the list the
# files below the sub-folders of <dir> that have a CMakeLists.txt of their own
# (a library or a test suite of their own).
function(norvo_drop_own_folders var dir)
    set(_src ${${var}})
    file(GLOB_RECURSE _own_lists CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
    foreach(_list ${_own_lists})
        get_filename_component(_own_dir ${_list} DIRECTORY)
        set(_kept)
        foreach(_f ${_src})
            string(FIND "${_f}" "${_own_dir}/" _at)
            if(NOT _at EQUAL 0)
                list(APPEND _kept ${_f})
            endif()
        endforeach()
        set(_src ${_kept})
    endforeach()
    set(${var} ${_src} PARENT_SCOPE)
endfunction()

# norvo_check_platform_sources(<dir> <files...>): a configure error for any
# implementation file of the platform being built below <dir> that is not
# among <files> (paths relative to <dir>), the lists the folder chose for this
# build; a new file is never silently left out. Sub-folders with a
# CMakeLists.txt of their own check their own files.
function(norvo_check_platform_sources dir)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(_suffix linux)
    elseif(WIN32)
        set(_suffix win)
    elseif(APPLE)
        set(_suffix mac)
    endif()
    file(GLOB_RECURSE _present CONFIGURE_DEPENDS RELATIVE ${dir} "${dir}/*_${_suffix}.cpp")
    file(GLOB_RECURSE _own_lists RELATIVE ${dir} "${dir}/*/CMakeLists.txt")
    foreach(_f ${_present})
        set(_owned FALSE)
        foreach(_list ${_own_lists})
            get_filename_component(_own_dir ${_list} DIRECTORY)
            string(FIND "${_f}" "${_own_dir}/" _at)
            if(_at EQUAL 0)
                set(_owned TRUE)
            endif()
        endforeach()
        if(NOT _owned AND NOT _f IN_LIST ARGN)
            message(FATAL_ERROR "${dir}/${_f} is in no source list of ${dir}/CMakeLists.txt")
        endif()
    endforeach()
endfunction()

# moc must run again when a source file appears after the first build: the
# Ninja depfile of the moc step only lists the files moc has already seen, so
# a changed file list drops the step's time stamp and forces a new run.
function(norvo_refresh_autogen target)
    set(_list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_sources.txt)
    string(JOIN "\n" _joined ${ARGN})
    set(_old "")
    if(EXISTS ${_list_file})
        file(READ ${_list_file} _old)
    endif()
    if(NOT _old STREQUAL _joined)
        file(WRITE ${_list_file} "${_joined}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()

# norvo_add_library(<name> [SOURCES <files...>] [PUBLIC <targets...>] [PRIVATE <targets...>])
# The library of the current folder: its globbed files (norvo_collect_sources)
# plus SOURCES (a platform's implementation files, generated files).
# PUBLIC: what the library's headers need (its users get it too); PRIVATE:
# what only its .cpp files use.
function(norvo_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "norvo_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}; "
                            "name each dependency PUBLIC or PRIVATE")
    endif()
    norvo_collect_sources(_src ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _src ${ARG_SOURCES})
    if(NOT _src)
        # A folder whose code comes later still gives its consumers a target.
        set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${_src})
    norvo_refresh_autogen(${name} ${_src})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# Programs and tests link the compiled-in resources directly: objects of an
# object library are never dropped by the linker, unlike a static archive's.
function(norvo_link_resources target)
    target_link_libraries(${target} PRIVATE norvo_resources)
endfunction()

# norvo_add_program(<name> SOURCES <files...> LINK <targets...>)
function(norvo_add_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    norvo_link_resources(${name})
endfunction()
