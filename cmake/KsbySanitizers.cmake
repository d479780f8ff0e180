# KSBY_SANITIZE applies to everything built in this tree, so library and test code agree.
if(KSBY_SANITIZE)
    string(REPLACE ";" "," _ksby_san "${KSBY_SANITIZE}")
    add_compile_options(-fsanitize=${_ksby_san} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${_ksby_san})
    # The sanitizers bring their own allocator; code that measures the heap asks this.
    add_compile_definitions(KSBY_SANITIZED=1)
    if("address" IN_LIST KSBY_SANITIZE)
        # Each test runs as a process of its own, and a position-independent ASan executable
        # spends a good part of its start-up on relocations (some 400,000 in a test program).
        add_link_options(-no-pie)
    endif()
    if("undefined" IN_LIST KSBY_SANITIZE)
        add_compile_options(-fno-sanitize-recover=all)
    endif()
    # Lock-rank checks are on in sanitizer builds as in debug builds.
    add_compile_definitions(KSBY_CHECKED=1)
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_definitions(KSBY_CHECKED=1)
endif()
