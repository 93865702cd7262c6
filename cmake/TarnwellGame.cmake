# Shipping a program built on Tarnwell; part of the CMake package
# (find_package(Tarnwell)) and used by this tree's own programs.
#
#   tarnwell_game_data(<target> <folder>)
#     Native builds: copies <folder> to `data` beside the program at each
#     build, and installs the program to PREFIX/bin and the folder's files to
#     PREFIX/share/NAME/data (NAME: the program file's name), where the
#     installed program finds them as its drive C: from any current
#     directory. So `cmake --install build --prefix mygame-1.0` makes a release
#     folder. Does nothing in a browser build.
#
#   tarnwell_web_page(<target> [DATA <folder>] [FOLDER <dir>] [PAGE <file>])
#     Browser builds (emcmake): links the program for the page and writes
#     into <dir> (default: `web` in the current build folder) the page
#     <file> (default index.html), the page's script twl.js, NAME.js,
#     NAME.wasm and NAME.data, the files of <folder> as drive C:. What the
#     program writes on drive C: is kept in the browser (IndexedDB) across
#     reloads. Also defines <target>-node (not built by default): the same
#     program for node with the host's files, for headless runs, the folder's
#     files copied to `data` beside it. Does nothing
#     in a native build, so one CMakeLists.txt serves both.

# Run as a script (cmake -P) at build time: copies folder TWL_COPY_FROM into
# TWL_COPY_TO, unchanged files left alone; nothing when they are one folder.
# Programs built side by side copy into one `data` folder, and two copies of
# one file at once fail, so with TWL_COPY_LOCK (a file of the build folder)
# the copies of a build take turns.
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED TWL_COPY_FROM)
  if(NOT IS_DIRECTORY "${TWL_COPY_FROM}")
    message(FATAL_ERROR "tarnwell_game_data: the data folder ${TWL_COPY_FROM} does not exist")
  endif()
  get_filename_component(from "${TWL_COPY_FROM}" REALPATH)
  get_filename_component(to "${TWL_COPY_TO}" REALPATH)
  if(NOT from STREQUAL to)
    if(DEFINED TWL_COPY_LOCK)
      file(LOCK "${TWL_COPY_LOCK}" GUARD PROCESS)
    endif()
    file(MAKE_DIRECTORY "${to}")
    file(COPY "${from}/" DESTINATION "${to}")
  endif()
  return()
endif()

include_guard(GLOBAL)

# The program file's name (without a suffix) of `target`.
function(_twl_program_name target out)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Copies `folder` to `data` beside `target`'s file at each build, before
# `target` is made, by the target `copy`.
function(_twl_copy_data target folder copy)
  add_custom_target(${copy}
    COMMAND ${CMAKE_COMMAND} -DTWL_COPY_FROM=${folder} -DTWL_COPY_TO=$<TARGET_FILE_DIR:${target}>/data
            -DTWL_COPY_LOCK=${CMAKE_BINARY_DIR}/CMakeFiles/tarnwell_game_data.lock
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Copying the data files of ${target}" VERBATIM)
  add_dependencies(${target} ${copy})
endfunction()

function(tarnwell_game_data target folder)
  if(EMSCRIPTEN)
    return()
  endif()
  get_filename_component(folder "${folder}" ABSOLUTE)
  _twl_copy_data(${target} ${folder} ${target}_game_data)
  _twl_program_name(${target} name)
  # The installed program looks in ../share/NAME/data from its own folder.
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  install(DIRECTORY ${folder}/ DESTINATION share/${name}/data)
endfunction()

# emscripten's JavaScript tools load the parser acorn, which Debian keeps in
# /usr/share/nodejs, outside node's own search path: NODE_PATH names the
# folder holding it when node cannot find it by itself ("" when it can).
function(_twl_node_path out)
  if(DEFINED CACHE{TWL_NODE_PATH})
    set(${out} "${TWL_NODE_PATH}" PARENT_SCOPE)
    return()
  endif()
  set(found "")
  find_program(TWL_NODE node)
  if(TWL_NODE)
    execute_process(COMMAND ${TWL_NODE} -e "require.resolve('acorn')" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(failed)
      find_path(TWL_ACORN_PARENT acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs /usr/local/lib/node_modules
                NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
      if(TWL_ACORN_PARENT)
        set(found "${TWL_ACORN_PARENT}")
      endif()
    endif()
  endif()
  set(TWL_NODE_PATH "${found}" CACHE INTERNAL "NODE_PATH for emscripten's tools")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Links `target` with NODE_PATH set for emscripten's tools, when they need it.
function(_twl_link_with_node_path target)
  _twl_node_path(node_path)
  if(node_path)
    foreach(lang C CXX)
      set_property(TARGET ${target} PROPERTY ${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_path})
    endforeach()
  endif()
endfunction()

function(tarnwell_web_page target)
  if(NOT EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DATA;FOLDER;PAGE" "")
  if(NOT arg_FOLDER)
    set(arg_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/web)
  endif()
  if(NOT arg_PAGE)
    set(arg_PAGE index.html)
  endif()
  _twl_program_name(${target} name)

  # The same program for node, the host's files reached as they are; made
  # first, so that it gets the program's own settings and not the page's.
  get_target_property(sources ${target} SOURCES)
  add_executable(${target}-node EXCLUDE_FROM_ALL ${sources})
  foreach(property LINK_LIBRARIES LINK_OPTIONS COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
    get_target_property(value ${target} ${property})
    if(value)
      set_property(TARGET ${target}-node PROPERTY ${property} ${value})
    endif()
  endforeach()
  set_target_properties(${target}-node PROPERTIES SUFFIX ".js" OUTPUT_NAME ${name}-node)
  target_link_options(${target}-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1)

  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_FOLDER} SUFFIX ".js")
  # The page starts the program itself once drive C: is ready (twl.js).
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=FS,callMain
                      -lidbfs.js)
  if(arg_DATA)
    get_filename_component(data "${arg_DATA}" ABSOLUTE)
    # The node program finds the files beside it, as a native build's does
    # (nothing to copy when the folder is already there).
    set(node_folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    if(NOT node_folder)
      set(node_folder ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    if(NOT data STREQUAL "${node_folder}/data")
      _twl_copy_data(${target}-node ${data} ${target}-node_game_data)
    endif()
    # The folder's files, seen again at each build: one added to an empty
    # folder configures the page anew.
    file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${data}/*)
    # Preloaded into /pack; the page copies the files onto drive C:. A folder
    # still to be made by the build is preloaded once it is there; one that
    # is there and empty has nothing to preload.
    if(data_files OR NOT EXISTS ${data})
      target_link_options(${target} PRIVATE "SHELL:--preload-file ${data}@/pack")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${data_files})
    endif()
  endif()

  foreach(program ${target} ${target}-node)
    # Without a build type chosen, optimised as a page is served.
    target_compile_options(${program} PRIVATE $<$<CONFIG:>:-O2>)
    target_link_options(${program} PRIVATE $<$<CONFIG:>:-O2>)
    _twl_link_with_node_path(${program})
  endforeach()

  set(TWL_WEB_PROGRAM ${name})
  if(NOT Tarnwell_WEB_FILES)
    message(FATAL_ERROR "tarnwell_web_page: Tarnwell_WEB_FILES (the page's files) is not set")
  endif()
  configure_file(${Tarnwell_WEB_FILES}/page.html ${arg_FOLDER}/${arg_PAGE} @ONLY)
  configure_file(${Tarnwell_WEB_FILES}/twl.js ${arg_FOLDER}/twl.js COPYONLY)
endfunction()
