# cmake --install: the libraries, the public headers, the examples, a CMake
# package (find_package(Tarnwell)) and tarnwell.pc, the README; TWLDEMO2 with
# its data files (tarnwell_game_data, in CMakeLists.txt).
include(CMakePackageConfigHelpers)

set(TWL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnwell)

install(TARGETS ${TWL_EXPORTED} EXPORT TarnwellTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT TarnwellTargets NAMESPACE Tarnwell:: DESTINATION ${TWL_CMAKE_DIR})

set(TWL_HAVE_SDL OFF)
if(TARGET twl_sdl)
  set(TWL_HAVE_SDL ON)
endif()
set(TWL_HAVE_IMAGES ON)  # libpng, giflib and libsamplerate: native builds only
if(EMSCRIPTEN)
  set(TWL_HAVE_IMAGES OFF)
endif()
set(TWL_WEB_FILES_DIR ${CMAKE_INSTALL_DATADIR}/tarnwell/web)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarnwellConfig.cmake.in
  ${CMAKE_BINARY_DIR}/TarnwellConfig.cmake INSTALL_DESTINATION ${TWL_CMAKE_DIR} PATH_VARS TWL_WEB_FILES_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TarnwellConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TarnwellConfig.cmake ${CMAKE_BINARY_DIR}/TarnwellConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/TarnwellGame.cmake DESTINATION ${TWL_CMAKE_DIR})
# The page around a program in the browser (tarnwell_web_page).
install(FILES ${CMAKE_SOURCE_DIR}/host/web/page.html ${CMAKE_SOURCE_DIR}/host/web/twl.js DESTINATION ${TWL_WEB_FILES_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# pkg-config: the same libraries in link order, and what they need.
set(TWL_PC_LIBS "-ltarnwell_run")
set(TWL_PC_REQUIRES "")
if(TWL_HAVE_IMAGES)
  set(TWL_PC_REQUIRES "libpng libgif samplerate")
endif()
# The window front end loads SDL2 and X11 when it opens a window: not linked.
if(TWL_HAVE_SDL)
  string(APPEND TWL_PC_LIBS " -ltarnwell_sdl")
endif()
string(APPEND TWL_PC_LIBS " -ltarnwell_headless -ltarnwell_kit -ltarnwell -ltarnwell_pc")
set(TWL_PC_RUNTIME "-lstdc++ -lm")  # for programs linked as C
if(TWL_HAVE_SDL)
  string(APPEND TWL_PC_RUNTIME " -ldl")
endif()
if(EMSCRIPTEN)
  set(TWL_PC_RUNTIME "")
endif()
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

# The examples' sources, with a CMakeLists.txt and a Makefile that build them
# against the installed tree, and the sound and toolkit examples' files in
# their data/ (the programs themselves: examples/CMakeLists.txt).
if(TARGET boxes)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell/examples)
  install(DIRECTORY ${TWL_DATA_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell/examples/data
    FILES_MATCHING PATTERN "*.wav" PATTERN "ships.png" PATTERN "hitech.fnt")
endif()
