# The layer rules of docs/architecture.md, checked by the build: the core
# libraries (everything up to the engine, the programs' core/ folders and the
# runners' engines) build and test without Qt or SDL, and so do their own test
# programs (the runners' engines' run them on fakes).
#
# Included by the top-level CMakeLists, it defines zandrel_check_layers(), run
# at the end of configure, and zandrel_core_tests(), which names the test
# programs of a folder for it. Run as a script (cmake -P) it checks the sources
# of one core target for Qt and SDL includes, as a build step of that target.

if(CMAKE_SCRIPT_MODE_FILE)
  # The policies of the project also when run as a script (if IN_LIST).
  cmake_policy(VERSION 3.25)
endif()

# A link item that brings Qt or SDL (their imported targets, or their
# libraries named directly).
set(_zandrel_forbidden_link "^(Qt6?::|PkgConfig::(SDL2|SDL2_TTF|FONTCONFIG|X11|XEXT|XCB)$|(-l)?SDL2|(.*/)?lib(Qt6|SDL2))")
# An include of a Qt or SDL header, in any spelling: <QWidget>, "QWidget",
# <QtWidgets/QWidget>, <QtCore>, <qglobal.h>; <SDL.h>, "SDL.h", <SDL2/SDL.h>,
# <SDL2/SDL_ttf.h>, or anything else in an SDL folder. SDL's folder is on the
# compiler's default path, so <SDL2/...> builds without a link to SDL.
set(_zandrel_forbidden_include
    "^[ \t]*#[ \t]*include[ \t]*([<\"]Q[A-Za-z0-9_]*[>\"]|<Q[A-Za-z0-9_/]*(\\.h)?>|[<\"]Qt[A-Za-z0-9]*/[^>\"]*[>\"]|<q[a-z0-9_]*\\.h>|[<\"]SDL[A-Za-z0-9_]*\\.h[>\"]|[<\"]SDL[0-9]*/[^>\"]*[>\"])")
# Lower-case headers of the system that the Qt pattern above would take.
set(_zandrel_allowed_include "<quadmath\\.h>")
# A local include ("x.h"), followed into the library's own headers.
set(_zandrel_local_include "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
# This file, run as a script by the build step of each core library.
set(_zandrel_layer_rules_file "${CMAKE_CURRENT_LIST_FILE}")

# _zandrel_with_local_headers(<files> <out>)
# The files with every header they include by a quoted name that sits in the
# including file's folder, followed through those headers in turn: a header
# of the library that no source names (an interface in a folder shared with
# the program) is checked too.
function(_zandrel_with_local_headers files out)
  set(_all ${files})
  set(_todo ${files})
  while(_todo)
    list(POP_FRONT _todo _f)
    if(NOT EXISTS "${_f}")
      continue()
    endif()
    get_filename_component(_fdir "${_f}" DIRECTORY)
    file(STRINGS "${_f}" _lines REGEX "${_zandrel_local_include}")
    foreach(_l IN LISTS _lines)
      string(REGEX MATCH "${_zandrel_local_include}" _m "${_l}")
      set(_h "${_fdir}/${CMAKE_MATCH_1}")
      if(EXISTS "${_h}" AND NOT IS_DIRECTORY "${_h}")
        get_filename_component(_h "${_h}" ABSOLUTE)
        if(NOT _h IN_LIST _all)
          list(APPEND _all "${_h}")
          list(APPEND _todo "${_h}")
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: -DLIBRARY=<target> -DKIND=<what it is> -DSTAMP=<file> -DFILES=<a;b;...>
  set(_bad)
  _zandrel_with_local_headers("${FILES}" _files)
  foreach(_f IN LISTS _files)
    file(STRINGS "${_f}" _lines REGEX "${_zandrel_forbidden_include}")
    foreach(_l IN LISTS _lines)
      if(_l MATCHES "${_zandrel_allowed_include}")
        continue()
      endif()
      string(STRIP "${_l}" _l)
      list(APPEND _bad "${_f}: ${_l}")
    endforeach()
  endforeach()
  if(_bad)
    list(JOIN _bad "\n  " _bad)
    message(FATAL_ERROR "Layer rule: ${KIND} ${LIBRARY} must include no Qt or SDL header (docs/architecture.md):\n  ${_bad}")
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

# _zandrel_forbidden_link_path(<target> <chain> <out>)
# The first link item that brings Qt or SDL into <target>, with the targets it
# is reached through ("a -> b -> Qt6::Core"), walking linked targets of the
# project; empty when there is none.
function(_zandrel_forbidden_link_path target chain out)
  get_property(_seen GLOBAL PROPERTY _ZANDREL_LAYER_SEEN)
  if(target IN_LIST _seen)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _ZANDREL_LAYER_SEEN ${target})
  get_target_property(_type ${target} TYPE)
  set(_items)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_l ${target} LINK_LIBRARIES)
    if(_l)
      list(APPEND _items ${_l})
    endif()
  endif()
  get_target_property(_l ${target} INTERFACE_LINK_LIBRARIES)
  if(_l)
    list(APPEND _items ${_l})
  endif()
  foreach(_item IN LISTS _items)
    # $<LINK_ONLY:x> is what target_link_libraries(PRIVATE x) leaves in the
    # interface of a static library: x is still linked.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _item "${_item}")
    if(_item MATCHES "${_zandrel_forbidden_link}")
      set(${out} "${chain} -> ${_item}" PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${_item})
      get_target_property(_imported ${_item} IMPORTED)
      if(NOT _imported)
        _zandrel_forbidden_link_path(${_item} "${chain} -> ${_item}" _found)
        if(_found)
          set(${out} "${_found}" PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# zandrel_core_tests([<test kits>...] [EXCEPT <test programs>...])
# Holds the test programs the calling folder has made so far (zandrel_tests),
# but those named after EXCEPT (a program's window tests beside its core
# tests), and the given test kits, to the layer rules: they go on the global
# list ZANDREL_CORE_TESTS, which the top-level CMakeLists checks with the core
# libraries. A test added to the folder later is held without being named.
function(zandrel_core_tests)
  cmake_parse_arguments(ZC "" "" "EXCEPT" ${ARGN})
  get_property(_programs GLOBAL PROPERTY ZANDREL_TEST_PROGRAMS)
  set(_here ${ZC_UNPARSED_ARGUMENTS})
  foreach(_program IN LISTS _programs)
    get_target_property(_dir ${_program} SOURCE_DIR)
    if(_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR AND NOT _program IN_LIST ZC_EXCEPT)
      list(APPEND _here ${_program})
    endif()
  endforeach()
  foreach(_program IN LISTS ZC_EXCEPT)
    if(NOT TARGET ${_program})
      message(FATAL_ERROR "zandrel_core_tests: no test program ${_program} to leave out")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZANDREL_CORE_TESTS ${_here})
endfunction()

# zandrel_check_layers(<targets...>)
# Stops configure when one of the core <targets> (libraries, or the test
# programs of one) links Qt or SDL, even through another library; adds to each
# a build step that fails when one of its sources includes a Qt or SDL header
# (SDL's headers sit on the compiler's default path, so such an include would
# otherwise build).
function(zandrel_check_layers)
  foreach(_target IN LISTS ARGN)
    if(NOT TARGET ${_target})
      message(FATAL_ERROR "Layer rule: no core target ${_target}")
    endif()
    get_target_property(_type ${_target} TYPE)
    if(_type STREQUAL "EXECUTABLE")
      set(_kind "core test program")
    else()
      set(_kind "core library")
    endif()
    set_property(GLOBAL PROPERTY _ZANDREL_LAYER_SEEN "")
    _zandrel_forbidden_link_path(${_target} ${_target} _found)
    if(_found)
      message(FATAL_ERROR "Layer rule: ${_kind} ${_target} must not link Qt or SDL, but links ${_found} (docs/architecture.md)")
    endif()

    # The sources, their headers, and every header of a folder that holds this
    # library alone.
    get_target_property(_dir ${_target} SOURCE_DIR)
    get_target_property(_sources ${_target} SOURCES)
    set(_files)
    if(_sources)
      foreach(_s IN LISTS _sources)
        if(NOT IS_ABSOLUTE "${_s}")
          set(_s "${_dir}/${_s}")
        endif()
        list(APPEND _files "${_s}")
        get_filename_component(_stem "${_s}" NAME_WLE)
        get_filename_component(_sdir "${_s}" DIRECTORY)
        if(EXISTS "${_sdir}/${_stem}.h")
          list(APPEND _files "${_sdir}/${_stem}.h")
        endif()
      endforeach()
    endif()
    file(GLOB _folder_sources "${_dir}/*.cpp")
    if(_files)
      list(REMOVE_ITEM _folder_sources ${_files})
    endif()
    if(NOT _folder_sources)
      file(GLOB _headers CONFIGURE_DEPENDS "${_dir}/*.h")
      list(APPEND _files ${_headers})
    endif()
    list(REMOVE_DUPLICATES _files)
    if(NOT _files)
      continue()
    endif()
    # The build step reruns when one of the headers they include changes.
    _zandrel_with_local_headers("${_files}" _depends)
    set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/layer_rules/${_target}.stamp)
    add_custom_command(
      OUTPUT ${_stamp}
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=${_target} "-DKIND=${_kind}" -DSTAMP=${_stamp} "-DFILES=${_files}"
              -P ${_zandrel_layer_rules_file}
      DEPENDS ${_depends} ${_zandrel_layer_rules_file}
      COMMENT "Checking that ${_target} includes no Qt or SDL header"
      VERBATIM)
    add_custom_target(${_target}_layer_rules DEPENDS ${_stamp})
    add_dependencies(${_target} ${_target}_layer_rules)
  endforeach()
endfunction()
