# Helpers that keep every folder's CMakeLists short: a folder is one library,
# its sources are every .cpp/.h/.qrc below it (a folder's main.cpp belongs to
# the program built from it, not to the library).

function(norvo_collect_sources out dir)
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS
        "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
    list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
    # Only the implementation of this platform is compiled.
    list(FILTER _src EXCLUDE REGEX "_(win|mac)\\.cpp$")
    set(${out} ${_src} PARENT_SCOPE)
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

# norvo_add_library(<name> [DIR <dir>] [EXCLUDE <regex>] [LINK <targets...>])
# EXCLUDE leaves out the globbed sources whose path matches the expression
# (a sub-folder that is a library of its own).
function(norvo_add_library name)
    cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "LINK" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    norvo_collect_sources(_src ${ARG_DIR})
    if(ARG_EXCLUDE)
        list(FILTER _src EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    if(NOT _src)
        # A folder whose code comes later still gives its consumers a target.
        set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${_src})
    norvo_refresh_autogen(${name} ${_src})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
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
