# The Windows build (mingw-w64, cmake/mingw-w64.cmake): the engine, the Win32 platform,
# tidyrex-cli and the tests, without Qt. The header-only libraries come from the host's
# /usr/include through a folder that holds only them, and GoogleTest is built from
# Debian's sources with the cross compiler.

set(TIDYREX_BUILD_GUI OFF CACHE BOOL "" FORCE)
set(TIDYREX_BUILD_BENCH OFF CACHE BOOL "" FORCE)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

set(TIDYREX_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${TIDYREX_HOST_HEADERS})
foreach(entry CLI nlohmann xxhash.h)
  if(NOT EXISTS ${TIDYREX_HOST_HEADERS}/${entry})
    file(CREATE_LINK /usr/include/${entry} ${TIDYREX_HOST_HEADERS}/${entry} SYMBOLIC)
  endif()
endforeach()

add_library(tidyrex_host_headers INTERFACE)
target_include_directories(tidyrex_host_headers SYSTEM INTERFACE ${TIDYREX_HOST_HEADERS})
add_library(CLI11::CLI11 ALIAS tidyrex_host_headers)
add_library(nlohmann_json::nlohmann_json ALIAS tidyrex_host_headers)

# GoogleTest from Debian's sources (libgtest-dev, googletest).
function(tidyrex_windows_googletest)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -w)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
endfunction()
