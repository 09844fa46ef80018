# Compiler flags, sanitizers per build type, and ccache.

# ccache may reuse precompiled headers and the units built with them only with
# these sloppiness settings (a precompiled header is always newer than the
# build's start, and holds its macros in binary form); the build sets them for
# its own compiles, not in anyone's ccache configuration.
find_program(TL_CCACHE ccache)
if(TL_CCACHE)
  set(TL_CCACHE_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${TL_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${TL_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TL_CCACHE_LAUNCHER})
endif()

# lld links the large sanitizer-instrumented test programs several times
# faster than the default linker; the build falls back to that one without it.
find_program(TL_LLD ld.lld)
if(TL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# -Wshadow: a local or parameter hiding a member or an outer name reads one
# and means the other; -Woverloaded-virtual (C++ only): a function that hides
# the base's virtual of the same name. Third-party headers come from system
# include folders, whose warnings the compilers leave out.
add_compile_options(-Wall -Wextra -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>)
if(TL_WERROR)
  add_compile_options(-Werror)
endif()

# Debug: the build the tests run in, with AddressSanitizer and UBSan.
# With g++, -Og keeps the instrumented tests quick to run at about half the
# compile time of -O1. Clang at -O0 compiles the instrumented tree in about two
# thirds of g++'s -Og time, and the tests run in this sanitized tree, so clang
# builds it at -O0. Line tables (-g1) are all a sanitizer report needs for its
# stacks.
set(TL_ASAN_FLAGS "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Clang's UBSan also reports a fault inside a third-party header; the file
  # names each such spot, so only that spot goes uninstrumented.
  set(TL_DEBUG_OPT_PLAIN "-O0")
  set(TL_DEBUG_OPT "${TL_DEBUG_OPT_PLAIN} -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignore.txt")
else()
  set(TL_DEBUG_OPT_PLAIN "-Og")
  set(TL_DEBUG_OPT "${TL_DEBUG_OPT_PLAIN}")
endif()
set(CMAKE_C_FLAGS_DEBUG "${TL_DEBUG_OPT} -g1 ${TL_ASAN_FLAGS}")
set(CMAKE_CXX_FLAGS_DEBUG "${TL_DEBUG_OPT} -g1 ${TL_ASAN_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_DEBUG "${TL_ASAN_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_DEBUG "${TL_ASAN_FLAGS}")

# Tsan: ThreadSanitizer build for the concurrency stress tests.
set(TL_TSAN_FLAGS "-fsanitize=thread -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_TSAN "-O1 -g ${TL_TSAN_FLAGS}")
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g ${TL_TSAN_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_TSAN "${TL_TSAN_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_TSAN "${TL_TSAN_FLAGS}")

# tl_without_sanitizers(): the calling folder's targets build and link
# without any sanitizer, in every build type (the same optimisation and
# line tables otherwise), for code that lives inside large uninstrumented
# libraries. Such a target links no instrumented library of ours.
macro(tl_without_sanitizers)
  set(CMAKE_C_FLAGS_DEBUG "${TL_DEBUG_OPT_PLAIN} -g1")
  set(CMAKE_CXX_FLAGS_DEBUG "${TL_DEBUG_OPT_PLAIN} -g1")
  set(CMAKE_C_FLAGS_TSAN "-O1 -g")
  set(CMAKE_CXX_FLAGS_TSAN "-O1 -g")
  foreach(tl_flags_of EXE SHARED)
    set(CMAKE_${tl_flags_of}_LINKER_FLAGS_DEBUG "")
    set(CMAKE_${tl_flags_of}_LINKER_FLAGS_TSAN "")
  endforeach()
  foreach(tl_options_of COMPILE_OPTIONS LINK_OPTIONS)
    get_property(tl_options DIRECTORY PROPERTY ${tl_options_of})
    list(FILTER tl_options EXCLUDE REGEX "^-fsanitize")
    set_property(DIRECTORY PROPERTY ${tl_options_of} ${tl_options})
  endforeach()
endmacro()

# Fuzz builds: every library gets coverage instrumentation, so the fuzz targets
# (linked with -fsanitize=fuzzer by tl_fuzzer) see into the code they drive.
if(TL_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
