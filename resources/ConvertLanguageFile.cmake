# cmake -DINPUT=<UTF-8 source> -DOUTPUT=<file> -P ConvertLanguageFile.cmake
# Language files are kept in UTF-8 so that they can be edited anywhere; the
# programs read them as installed: Windows-1252 with CR LF line ends.
execute_process(
  COMMAND iconv -f UTF-8 -t WINDOWS-1252 ${INPUT}
  OUTPUT_VARIABLE _text
  ERROR_VARIABLE _error
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "Cannot convert ${INPUT} to Windows-1252: ${_error}")
endif()
string(REPLACE "\r\n" "\n" _text "${_text}")
string(REPLACE "\n" "\r\n" _text "${_text}")
file(WRITE ${OUTPUT}.tmp "${_text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
