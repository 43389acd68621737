# The Win32 implementations (included from src/platform/CMakeLists.txt on Windows).
# folder_read_ahead.cpp is standard C++ over FolderReader and goes with them.
file(GLOB windows_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp)
add_library(tidyrex_platform STATIC ${windows_sources} ${CMAKE_CURRENT_SOURCE_DIR}/folder_read_ahead.cpp)
target_link_libraries(tidyrex_platform PUBLIC tidyrex_platform_common tidyrex_host_headers
  shlwapi shell32 ole32 oleaut32 uuid advapi32 winhttp wininet)
