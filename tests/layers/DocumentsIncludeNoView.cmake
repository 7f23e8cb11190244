# No document includes a window: not the view that shows it, nor a dialog,
# frame or box. A window whose edits live in its controls until a save
# connects to the document's aboutToSave() instead (DocumentBase), and a
# document that must ask something is handed the question by whoever made it.
# A document is a class named ...Doc or ...Document.
#
# A window header is named as the tree names its windows: ...View.h,
# Dlg....h, ...Dlg.h, ...Dialog.h, ...Frame.h, ...Frm.h, ...Wnd.h, ...Box.h,
# Sheet....h, Splash....h, and the page window HtmlBrowser.h. The interfaces
# through which an engine reaches a window (RunnerWindow.h, PageWindow.h) are
# no window.
#
# cmake -DSOURCE_DIR=<suite> -P DocumentsIncludeNoView.cmake
file(GLOB_RECURSE _documents
  "${SOURCE_DIR}/src/*Doc.h" "${SOURCE_DIR}/src/*Doc.cpp"
  "${SOURCE_DIR}/src/*Document.h" "${SOURCE_DIR}/src/*Document.cpp")
if(NOT _documents)
  message(FATAL_ERROR "No document found under ${SOURCE_DIR}/src")
endif()
set(_name "[A-Za-z0-9_]*")
set(_window "(${_name}(View|Dlg|Dialog|Frame|Frm|Wnd|Box)|(Dlg|Sheet|Splash)${_name}|HtmlBrowser)\\.h")
set(_bad)
foreach(_f IN LISTS _documents)
  file(STRINGS "${_f}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?${_window}[>\"]")
  foreach(_l IN LISTS _lines)
    file(RELATIVE_PATH _rel "${SOURCE_DIR}" "${_f}")
    string(STRIP "${_l}" _l)
    list(APPEND _bad "${_rel}: ${_l}")
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _bad)
  message(FATAL_ERROR "A document includes a window:\n  ${_bad}")
endif()
