# The three libraries that are linked in, built from pinned upstream sources. To use copies of your
# own, set FETCHCONTENT_SOURCE_DIR_ABSEIL, _GEMMLOWP and _KISSFFT.

include(FetchContent)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)
endif()

# Downloads are kept here and shared by all presets.
if(DEFINED ENV{DORIX_CACHE})
  set(DORIX_CACHE "$ENV{DORIX_CACHE}")
else()
  set(DORIX_CACHE "${PROJECT_SOURCE_DIR}/.cache")
endif()

# Unpacks a source tarball and sets <name>_SOURCE_DIR. Its own build files are not run.
macro(dorix_unpack name tarball sha256)
  string(TOUPPER ${name} upper_name)
  if(NOT FETCHCONTENT_SOURCE_DIR_${upper_name} AND NOT EXISTS "${DORIX_CACHE}/${tarball}")
    execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch" source ${name} "${DORIX_CACHE}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  FetchContent_Declare(${name} URL "${DORIX_CACHE}/${tarball}" URL_HASH SHA256=${sha256}
                       SOURCE_SUBDIR no-build-files)
  FetchContent_MakeAvailable(${name})
endmacro()

dorix_unpack(abseil abseil_20220623.1.orig.tar.gz
             abfe2897f3a30edaa74bc34365afe3c2a3cd012091a97dc7e008f7016adcd5fe)
dorix_unpack(gemmlowp gemmlowp_0.0~git20211220.e844ffd.orig.tar.xz
             b43ad962deaa41ba6727888a48ecf4dad181a70fcdd82505d9dbdcc8388a98e7)
dorix_unpack(kissfft kissfft_131.1.0.orig.tar.gz
             76c1aac87ddb7258f34b08a13f0eebf9e53afa299857568346aa5c82bcafaf1a)

find_package(Threads REQUIRED)

set(ABSL_PROPAGATE_CXX_STD ON)
add_subdirectory("${abseil_SOURCE_DIR}" "${abseil_BINARY_DIR}" EXCLUDE_FROM_ALL)
# Abseil walks the stack by its frame pointers. AArch64 code always keeps them; on x86-64 only the
# code that asks for stack traces does, so a trace there is short.
target_compile_options(absl_stacktrace PRIVATE -fno-omit-frame-pointer)
# These are linked into the speech library but all but never run, so they are compiled for size.
foreach(library debugging_internal demangle_internal malloc_internal symbolize time_zone)
  target_compile_options(absl_${library} PRIVATE -Os)
endforeach()

add_library(gemmlowp STATIC EXCLUDE_FROM_ALL
            "${gemmlowp_SOURCE_DIR}/eight_bit_int_gemm/eight_bit_int_gemm.cc")
target_include_directories(gemmlowp SYSTEM PUBLIC "${gemmlowp_SOURCE_DIR}")
target_link_libraries(gemmlowp PRIVATE Threads::Threads)
target_compile_options(gemmlowp PRIVATE -Wno-ignored-attributes)

# KISS FFT fixes its scalar type when it is compiled, so it is built twice, and each build's
# functions get a prefix: float_kiss_fftr, fixed_kiss_fftr. A source file sees one build, by being
# compiled with KISSFFT_<prefix>_DEFINITIONS.
function(dorix_kissfft prefix)
  set(definitions ${ARGN})
  foreach(symbol kf_work kf_factor kiss_fft kiss_fft_alloc kiss_fft_stride kiss_fft_cleanup
                 kiss_fft_next_fast_size kiss_fftr_alloc kiss_fftr kiss_fftri kiss_fft_cpx
                 kiss_fft_state kiss_fftr_state)
    list(APPEND definitions ${symbol}=${prefix}_${symbol})
  endforeach()
  add_library(kissfft_${prefix} STATIC EXCLUDE_FROM_ALL
              "${kissfft_SOURCE_DIR}/kiss_fft.c" "${kissfft_SOURCE_DIR}/kiss_fftr.c")
  target_include_directories(kissfft_${prefix} SYSTEM PUBLIC "${kissfft_SOURCE_DIR}")
  # Without alloca, a transform of two samples would take its scratch space from the heap.
  target_compile_definitions(kissfft_${prefix} PRIVATE ${definitions} KISS_FFT_USE_ALLOCA)
  target_link_libraries(kissfft_${prefix} PRIVATE m)
  set(KISSFFT_${prefix}_DEFINITIONS ${definitions} PARENT_SCOPE)
endfunction()

dorix_kissfft(float)
dorix_kissfft(fixed FIXED_POINT=16)
