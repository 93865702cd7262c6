# Installs the public headers: every file of include/tarnwell/, and every
# header of the source tree that they or the front-end headers in
# TWL_HEADER_ROOTS reach through quoted includes, placed under
# include/tarnwell/ with those includes written as <tarnwell/...>. So an
# installed program needs no path inside the source tree.
# Set by the install rules: TWL_SOURCE_DIR, TWL_HEADER_ROOTS, TWL_INCLUDE_DEST.

set(dest "${TWL_INCLUDE_DEST}")
if(NOT IS_ABSOLUTE "${dest}")
  set(dest "${CMAKE_INSTALL_PREFIX}/${dest}")
endif()
set(dest "$ENV{DESTDIR}${dest}/tarnwell")

file(GLOB_RECURSE public RELATIVE ${TWL_SOURCE_DIR}/include/tarnwell ${TWL_SOURCE_DIR}/include/tarnwell/*.h ${TWL_SOURCE_DIR}/include/tarnwell/*.hpp)
set(queue)
foreach(name ${public})
  list(APPEND queue "include/tarnwell/${name}")
endforeach()
list(APPEND queue ${TWL_HEADER_ROOTS})

set(done)
while(queue)
  list(POP_FRONT queue path)
  list(FIND done ${path} seen)
  if(NOT seen EQUAL -1)
    continue()
  endif()
  list(APPEND done ${path})
  if(NOT EXISTS ${TWL_SOURCE_DIR}/${path})
    message(FATAL_ERROR "public header ${path} is missing")
  endif()
  file(READ ${TWL_SOURCE_DIR}/${path} text)
  # Quoted includes name files from the top of the source tree.
  string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
  foreach(line ${includes})
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" inner "${line}")
    list(APPEND queue ${inner})
    string(REPLACE "${line}" "#include <tarnwell/${inner}>" text "${text}")
  endforeach()
  string(REGEX REPLACE "^include/tarnwell/" "" target "${path}")
  message(STATUS "Installing: ${dest}/${target}")
  file(WRITE ${dest}/${target} "${text}")
endwhile()
