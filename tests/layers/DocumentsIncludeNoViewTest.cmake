# The documents rule (DocumentsIncludeNoView.cmake) on a tree of its own: it
# stops on a document that includes any kind of window the suite has, in any
# spelling, and passes one that includes a window's interface or a model.
#
# cmake -DSOURCE_DIR=<suite> -DWORK=<empty folder> -P DocumentsIncludeNoViewTest.cmake
# document file name, then its include line.
set(_cases
  "bad|ThingDoc.h|#include \"ThingView.h\""
  "bad|ThingDoc.cpp|#include \"DlgThing.h\""
  "bad|ThingDocument.h|#include \"ThingDlg.h\""
  "bad|ThingDocument.cpp|  #  include <ui/ToolbarCustomizeDialog.h>"
  "bad|CThingDoc.cpp|#include \"CMainFrame.h\""
  "bad|OtherDoc.cpp|#include \"SExpeMainFrm.h\""
  "bad|PageDoc.cpp|#include \"HtmlFrameWnd.h\""
  "bad|AboutDoc.cpp|#include \"AboutBox.h\""
  "bad|SheetDoc.cpp|#include \"SheetSettingCommon.h\""
  "bad|SplashDoc.cpp|#include \"SplashORVIKabout.h\""
  "bad|WebDoc.cpp|#include \"HtmlBrowser.h\""
  "good|RunDoc.cpp|#include \"RunnerWindow.h\"\n#include \"PageWindow.h\""
  "good|ModelDoc.cpp|#include \"CThingDoc.h\"\n#include \"DocumentBase.h\"\n#include \"ViewPrinting.h\"\n#include <QDialog>")
set(_wrong)
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _expect)
  list(GET _case 1 _file)
  list(GET _case 2 _line)
  string(REPLACE "\\n" "\n" _line "${_line}")
  set(_tree ${WORK}/${_file})
  file(REMOVE_RECURSE ${_tree})
  file(WRITE ${_tree}/src/program/${_file} "${_line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${_tree} -P ${SOURCE_DIR}/tests/layers/DocumentsIncludeNoView.cmake
                  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(_expect STREQUAL "bad" AND _result EQUAL 0)
    list(APPEND _wrong "${_file} (${_line}): passed")
  elseif(_expect STREQUAL "bad" AND NOT _out MATCHES "A document includes a window:")
    list(APPEND _wrong "${_file} (${_line}): stopped without the rule's message:\n${_out}")
  elseif(_expect STREQUAL "good" AND NOT _result EQUAL 0)
    list(APPEND _wrong "${_file}: stopped:\n${_out}")
  endif()
endforeach()
if(_wrong)
  list(JOIN _wrong "\n" _wrong)
  message(FATAL_ERROR "${_wrong}")
endif()
