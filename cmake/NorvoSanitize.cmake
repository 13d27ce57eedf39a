# NORVO_SANITIZE=<list>: build everything with the named sanitizers, e.g.
#   cmake -S . -B build-asan -G Ninja -DNORVO_SANITIZE=address,undefined
# Every executable then carries the run-time defaults of
# cmake/sanitize/sanitizer_options.cpp (stop at the first report, leak
# suppressions from cmake/sanitize/lsan.supp), so ctest, scripts and the
# programs the tests start all run under the same rules without any
# environment of their own.
set(NORVO_SANITIZE "" CACHE STRING "Sanitizers to build with (address, undefined, ...), comma separated")

if(NORVO_SANITIZE)
    add_compile_options(-fsanitize=${NORVO_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${NORVO_SANITIZE})
    add_library(norvo_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitize/sanitizer_options.cpp)
    target_compile_definitions(norvo_sanitizer_options PRIVATE
        NORVO_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/sanitize/lsan.supp")
    link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:norvo_sanitizer_options>")
endif()
