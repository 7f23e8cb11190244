# The layer rules of docs/architecture.md, checked by the build: the core
# libraries (everything up to the engine, the editor's lookups and the
# programs' parts without a window) build and test without Qt or SDL.
#
# Included by the top-level CMakeLists, it defines zandrel_check_layers(), run
# at the end of configure. Run as a script (cmake -P) it checks the sources of
# one core library for Qt and SDL includes, as a build step of that library.

# A link item that brings Qt or SDL (their imported targets, or their
# libraries named directly).
set(_zandrel_forbidden_link "^(Qt6?::|PkgConfig::(SDL2|SDL2_TTF|FONTCONFIG|X11)$|(-l)?SDL2|(.*/)?lib(Qt6|SDL2))")
# An include of a Qt or SDL header, in either spelling of the folder.
set(_zandrel_forbidden_include "^[ \t]*#[ \t]*include[ \t]*(<Q[A-Za-z0-9_/]*(\\.h)?>|[<\"](SDL2/)?SDL[A-Za-z0-9_]*\\.h[>\"])")

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: -DLIBRARY=<target> -DSTAMP=<file> -DFILES=<a;b;...>
  set(_bad)
  foreach(_f IN LISTS FILES)
    file(STRINGS "${_f}" _lines REGEX "${_zandrel_forbidden_include}")
    foreach(_l IN LISTS _lines)
      string(STRIP "${_l}" _l)
      list(APPEND _bad "${_f}: ${_l}")
    endforeach()
  endforeach()
  if(_bad)
    list(JOIN _bad "\n  " _bad)
    message(FATAL_ERROR "Layer rule: core library ${LIBRARY} must include no Qt or SDL header (docs/architecture.md):\n  ${_bad}")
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

# zandrel_check_layers(<targets...>)
# Stops configure when one of the core <targets> links Qt or SDL, even through
# another library; adds to each a build step that fails when one of its sources
# includes a Qt or SDL header (SDL's headers sit on the compiler's default
# path, so such an include would otherwise build).
function(zandrel_check_layers)
  foreach(_target IN LISTS ARGN)
    if(NOT TARGET ${_target})
      message(FATAL_ERROR "Layer rule: no core library ${_target}")
    endif()
    set_property(GLOBAL PROPERTY _ZANDREL_LAYER_SEEN "")
    _zandrel_forbidden_link_path(${_target} ${_target} _found)
    if(_found)
      message(FATAL_ERROR "Layer rule: core library ${_target} must not link Qt or SDL, but links ${_found} (docs/architecture.md)")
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
    set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/layer_rules/${_target}.stamp)
    add_custom_command(
      OUTPUT ${_stamp}
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=${_target} -DSTAMP=${_stamp} "-DFILES=${_files}"
              -P ${PROJECT_SOURCE_DIR}/cmake/LayerRules.cmake
      DEPENDS ${_files} ${PROJECT_SOURCE_DIR}/cmake/LayerRules.cmake
      COMMENT "Checking that ${_target} includes no Qt or SDL header"
      VERBATIM)
    add_custom_target(${_target}_layer_rules DEPENDS ${_stamp})
    add_dependencies(${_target} ${_target}_layer_rules)
  endforeach()
endfunction()
