# Warnings for our own targets only (third-party headers come in as SYSTEM).
function(ksby_target_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(KSBY_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # g++ 12 reports false maybe-uninitialized warnings inside std::regex and std::function
        # when sanitizer instrumentation changes inlining; the other builds keep the warning.
        target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
    if(KSBY_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Sorts a list of paths by file name, so that a folder split into subfolders keeps its sources
# in the same order, and so its unity batches.
function(ksby_sort_by_file_name var)
    set(keyed "")
    foreach(path ${${var}})
        get_filename_component(name ${path} NAME)
        list(APPEND keyed "${name}|${path}")
    endforeach()
    list(SORT keyed)
    list(TRANSFORM keyed REPLACE "^[^|]*\\|" "")
    set(${var} ${keyed} PARENT_SCOPE)
endfunction()

# A static library of one src/ folder: every .cpp directly in the folder, with RECURSE in its
# subfolders too.
function(ksby_add_library name)
    cmake_parse_arguments(ARG "RECURSE" "" "LIBS" ${ARGN})
    if(ARG_RECURSE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
        ksby_sort_by_file_name(sources)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    ksby_target_warnings(${name})
endfunction()
