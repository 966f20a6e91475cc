# Helpers shared by every CMakeLists of the project.

# tillwise_core_library(name dir SOURCES...): a library of the Qt-free core. The build fails when
# any file of the folder includes a Qt header, so the core stays usable without a display.
function(tillwise_core_library name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF) # no Qt here
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.noqt.stamp)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${name}.noqt.files)
  file(WRITE ${_list} "${_files}")
  add_custom_command(
    OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -DSTAMP=${_stamp} -DLIST=${_list} -P
            ${PROJECT_SOURCE_DIR}/cmake/CheckNoQt.cmake
    VERBATIM
    DEPENDS ${_files} ${PROJECT_SOURCE_DIR}/cmake/CheckNoQt.cmake
    COMMENT "Checking that ${name} includes no Qt header")
  add_custom_target(${name}_noqt DEPENDS ${_stamp})
  add_dependencies(${name} ${name}_noqt)
endfunction()

# tillwise_add_test(name [GUI] [NOMAIN] SOURCES ... LIBS ...): one GoogleTest program, each test a
# ctest case. GUI tests run on Qt's offscreen platform so they need no display. NOMAIN: the
# sources bring their own main (e.g. one that creates the QApplication widget tests need).
function(tillwise_add_test name)
  cmake_parse_arguments(T "GUI;NOMAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_NOMAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  include(GoogleTest)
  if(T_GUI)
    # The widget tests' own main keeps them from the user's data folder.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS gui)
  else()
    # No test reads the reference tables a user imported: the user's data folder of every test
    # is one that does not exist, unless the test sets its own.
    gtest_discover_tests(
      ${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TILLWISE_DATA_HOME=${CMAKE_BINARY_DIR}/tests-no-data-home"
                 LABELS core)
  endif()
endfunction()
