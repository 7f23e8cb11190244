# The build stops on a core library, or a test program held to the rules,
# that includes a Qt or SDL header in any spelling, also through a header of
# its own that no source names, and builds one that includes neither.
# Configure stops on such a test program that links Qt, even through a library.
#
# cmake -DSOURCE_DIR=<suite> -DWORK=<empty folder> -DGENERATOR=<generator> -P LayerRulesTest.cmake
set(_cases_dir ${WORK}/cases)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${_cases_dir})

# name, then the include line of its source.
set(_cases
  "bad_sdl|#include <SDL.h>"
  "bad_sdl2_folder|#include <SDL2/SDL.h>"
  "bad_sdl_quoted|#include \"SDL.h\""
  "bad_sdl2_quoted|#include \"SDL2/SDL.h\""
  "bad_sdl_ttf|#include <SDL2/SDL_ttf.h>"
  "bad_sdl_spaced|  #  include   <SDL2/SDL_mixer.h>  // sound"
  "bad_qt_class|#include <QWidget>"
  "bad_qt_quoted|#include \"QString\""
  "bad_qt_folder|#include <QtWidgets/QWidget>"
  "bad_qt_module|#include <QtCore>"
  "bad_qt_lower|#include <qglobal.h>"
  "bad_through_header|#include \"through.h\""
  "good_plain|#include <string>\n#include <queue>\n#include \"clean.h\""
  # Test programs (a name ending in _test).
  "bad_sdl_test|#include <SDL.h>"
  "bad_qt_kit_test|#include \"qt_kit.h\""
  "good_plain_test|#include <string>\n#include \"clean.h\"")
file(WRITE ${_cases_dir}/through.h "#pragma once\n#include \"deeper.h\"\n")
file(WRITE ${_cases_dir}/deeper.h "#pragma once\n#include <SDL2/SDL.h>\n")
file(WRITE ${_cases_dir}/clean.h "#pragma once\n#include <vector>\n")
file(WRITE ${_cases_dir}/qt_kit.h "#pragma once\n#include <QObject>\n")
set(_names)
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _name)
  list(GET _case 1 _line)
  string(REPLACE "\\n" "\n" _line "${_line}")
  if(_name MATCHES "_test$")
    file(WRITE ${_cases_dir}/${_name}.cpp "${_line}\nint main() { return 0; }\n")
  else()
    file(WRITE ${_cases_dir}/${_name}.cpp "${_line}\nint ${_name}() { return 0; }\n")
  endif()
  list(APPEND _names ${_name})
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${SOURCE_DIR}/tests/fixtures/layer_rules -B ${WORK}/build
          -DZANDREL_SOURCE_DIR=${SOURCE_DIR} -DCASES_DIR=${_cases_dir}
  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "The fixture project does not configure:\n${_out}")
endif()

set(_wrong)
foreach(_name IN LISTS _names)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target ${_name}
                  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  # CMake wraps a long message: the words, one space apart.
  string(REGEX REPLACE "[ \t\r\n]+" " " _out "${_out}")
  if(_name MATCHES "_test$")
    set(_kind "core test program")
  else()
    set(_kind "core library")
  endif()
  if(_name MATCHES "^bad_")
    if(_result EQUAL 0)
      list(APPEND _wrong "${_name}: built")
    elseif(NOT _out MATCHES "Layer rule: ${_kind} ${_name} must include no Qt or SDL")
      list(APPEND _wrong "${_name}: stopped without the layer rule's message:\n${_out}")
    endif()
  elseif(NOT _result EQUAL 0)
    list(APPEND _wrong "${_name}: did not build:\n${_out}")
  endif()
endforeach()

# A test program that links Qt through a library of its own stops configure,
# with the chain.
execute_process(
  COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${SOURCE_DIR}/tests/fixtures/layer_rules -B ${WORK}/build_link
          -DZANDREL_SOURCE_DIR=${SOURCE_DIR} -DCASES_DIR=${_cases_dir} -DLINK_CASE=ON
  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
string(REGEX REPLACE "[ \t\r\n]+" " " _out "${_out}")
if(_result EQUAL 0)
  list(APPEND _wrong "bad_link_test: configured")
elseif(NOT _out MATCHES "Layer rule: core test program bad_link_test must not link Qt or SDL, but links bad_link_test -> link_kit -> Qt6::Core")
  list(APPEND _wrong "bad_link_test: stopped without the layer rule's message:\n${_out}")
endif()

if(_wrong)
  list(JOIN _wrong "\n" _wrong)
  message(FATAL_ERROR "${_wrong}")
endif()
message(STATUS "${_names};bad_link_test: as expected")
