# No document includes a window that shows it: a window whose edits live in
# its controls until a save connects to the document's aboutToSave() instead
# (DocumentBase). A document is a class named ...Doc or ...Document.
#
# cmake -DSOURCE_DIR=<suite> -P DocumentsIncludeNoView.cmake
file(GLOB_RECURSE _documents
  "${SOURCE_DIR}/src/*Doc.h" "${SOURCE_DIR}/src/*Doc.cpp"
  "${SOURCE_DIR}/src/*Document.h" "${SOURCE_DIR}/src/*Document.cpp")
if(NOT _documents)
  message(FATAL_ERROR "No document found under ${SOURCE_DIR}/src")
endif()
set(_bad)
foreach(_f IN LISTS _documents)
  file(STRINGS "${_f}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?[A-Za-z0-9_]*View\\.h[>\"]")
  foreach(_l IN LISTS _lines)
    file(RELATIVE_PATH _rel "${SOURCE_DIR}" "${_f}")
    string(STRIP "${_l}" _l)
    list(APPEND _bad "${_rel}: ${_l}")
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _bad)
  message(FATAL_ERROR "A document includes a view:\n  ${_bad}")
endif()
