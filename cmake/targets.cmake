# How the project's own targets are declared.

# What all of the project's own code is compiled with.
add_library(dorix_settings INTERFACE)
target_include_directories(dorix_settings INTERFACE "${PROJECT_SOURCE_DIR}/src")
target_include_directories(dorix_settings SYSTEM INTERFACE "${abseil_SOURCE_DIR}")
target_compile_options(dorix_settings INTERFACE ${DORIX_WARNINGS})

# dorix_library(<name> [SOURCES <file>...] [USES <target>...])
# One folder of src/. Without sources it is a folder of headers.
function(dorix_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  if(arg_SOURCES)
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC dorix_settings ${arg_USES})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE dorix_settings ${arg_USES})
  endif()
endfunction()

if(DORIX_JNI)
  # An NDK has jni.h in its system root. Elsewhere the JDK's serves both architectures.
  add_library(jni_headers INTERFACE)
  if(NOT ANDROID)
    find_package(Java 1.8 REQUIRED COMPONENTS Development)
    file(REAL_PATH "${Java_JAVAC_EXECUTABLE}" javac)
    cmake_path(SET jdk_include NORMALIZE "${javac}/../../include")
    target_include_directories(jni_headers SYSTEM INTERFACE "${jdk_include}" "${jdk_include}/linux")
  endif()
endif()

# dorix_shared_library(<name> SOURCES <file>... [USES <target>...])
# A library that an app loads: it exports its JNI entry points alone, and suits 16 KB pages.
# It is never unloaded, as signal handlers and thread-exit hooks go on pointing into it.
function(dorix_shared_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  set(exports "${PROJECT_SOURCE_DIR}/cmake/exports.map")
  add_library(${name} SHARED ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE dorix_settings jni_headers ${arg_USES})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${exports}"
    LINKER:--undefined-version,--no-undefined,--gc-sections,--as-needed
    LINKER:-z,max-page-size=16384,-z,relro,-z,now,-z,nodelete)
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib" LINK_DEPENDS "${exports}")
  install(TARGETS ${name} LIBRARY DESTINATION lib)
endfunction()
