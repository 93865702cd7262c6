# cmake --install: the libraries, the public headers, TWLDEMO2 with its data
# files, the examples, a CMake package (find_package(Tarnwell)) and tarnwell.pc.
include(CMakePackageConfigHelpers)

set(TWL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnwell)

install(TARGETS ${TWL_EXPORTED} EXPORT TarnwellTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT TarnwellTargets NAMESPACE Tarnwell:: DESTINATION ${TWL_CMAKE_DIR})

set(TWL_HAVE_SDL OFF)
set(TWL_HAVE_X11 OFF)
if(TARGET twl_sdl)
  set(TWL_HAVE_SDL ON)
  set(TWL_HAVE_X11 ${X11_FOUND})
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarnwellConfig.cmake.in
  ${CMAKE_BINARY_DIR}/TarnwellConfig.cmake INSTALL_DESTINATION ${TWL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TarnwellConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TarnwellConfig.cmake ${CMAKE_BINARY_DIR}/TarnwellConfigVersion.cmake
  DESTINATION ${TWL_CMAKE_DIR})

# pkg-config: the same libraries in link order, and what they need.
set(TWL_PC_LIBS "-ltarnwell_run")
set(TWL_PC_REQUIRES "libpng libgif")
if(TWL_HAVE_SDL)
  string(APPEND TWL_PC_LIBS " -ltarnwell_sdl")
  string(APPEND TWL_PC_REQUIRES " sdl2")
endif()
if(TWL_HAVE_X11)
  string(APPEND TWL_PC_REQUIRES " x11")
endif()
string(APPEND TWL_PC_LIBS " -ltarnwell_headless -ltarnwell_kit -ltarnwell -ltarnwell_pc")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnwell.pc.in ${CMAKE_BINARY_DIR}/tarnwell.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tarnwell.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Headers, copied as they are: include/tarnwell/, and under it the machine's
# and the front ends' headers in their own folders (pc/, host/). Those name
# each other from the top of the source tree ("pc/bios.h"), so the installed
# include/tarnwell/ is an include root of Tarnwell::pc as well.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/tarnwell/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarnwell
  FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/pc/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarnwell/pc FILES_MATCHING PATTERN "*.h")
set(TWL_HOST_HEADER_DIRS host/ host/headless/)
if(TWL_HAVE_SDL)
  list(APPEND TWL_HOST_HEADER_DIRS host/sdl/)
endif()
foreach(dir ${TWL_HOST_HEADER_DIRS})
  file(GLOB headers ${CMAKE_SOURCE_DIR}/${dir}*.h)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarnwell/${dir})
endforeach()

# The demonstration program and its data files.
install(TARGETS twldemo2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET demo_data)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell/data)
endif()

# The examples' sources, with a CMakeLists.txt and a Makefile that build them
# against the installed tree (the programs themselves: examples/CMakeLists.txt).
if(TARGET boxes)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell/examples)
endif()
