# Helpers shared by every folder of the tree.

# zandrel_library(NAME <target> [QT] [SDL] DEPS <targets...>)
# A static library made of every .cpp file of the calling folder. Globbing keeps
# folders independent: adding a class never means editing a shared list.
function(zandrel_library)
  cmake_parse_arguments(ZL "" "NAME" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    add_library(${ZL_NAME} INTERFACE)
    target_include_directories(${ZL_NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${ZL_NAME} INTERFACE ${ZL_DEPS})
    return()
  endif()
  add_library(${ZL_NAME} STATIC ${_sources})
  target_include_directories(${ZL_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${ZL_NAME} PUBLIC ${ZL_DEPS})
endfunction()

# zandrel_tests(DEPS <targets...> [LABELS <labels...>])
# One test program per *_test.cpp file of the calling folder, so that a test
# being written never stops the others from building.
function(zandrel_tests)
  cmake_parse_arguments(ZT "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _prefix "${_rel}")
  foreach(_t IN LISTS _tests)
    get_filename_component(_name ${_t} NAME_WE)
    set(_target "${_prefix}_${_name}")
    add_executable(${_target} ${_t})
    target_link_libraries(${_target} PRIVATE ${ZT_DEPS} zandrel_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    set(_props ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ZANDREL_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
    if(ZT_LABELS)
      list(APPEND _props LABELS "${ZT_LABELS}")
    endif()
    gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
  endforeach()
endfunction()
