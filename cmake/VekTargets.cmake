# Helpers shared by every folder: a library made of the folder's sources, and
# one GoogleTest binary per module registered with ctest.

# vek_add_library(<target> <STATIC|SHARED> LIBS <libs...>)
# Takes every .cpp and .h of the calling folder (not its subfolders).
function(vek_add_library target kind)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER srcs EXCLUDE REGEX "/moc_|/ui_")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A folder that has no code yet still gives a target others can link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${target} ${kind} ${srcs})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# vek_add_tests(<prefix> [WIDGETS] LIBS <libs...>)
# Builds each .cpp of the calling folder's tests/ into its own test binary
# <prefix>_<file name>, so one module's tests never wait on another's to build.
# WIDGETS gives the tests a QApplication (and QtTest) in place of the
# QCoreApplication, for folders whose tests make widgets.
function(vek_add_tests prefix)
  if(NOT VEK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "WIDGETS" "" "LIBS" ${ARGN})
  set(support vek_testsupport)
  if(ARG_WIDGETS)
    set(support vek_testsupport_widgets)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  foreach(src IN LISTS srcs)
    get_filename_component(stem "${src}" NAME_WE)
    set(target "${prefix}_${stem}")
    add_executable(${target} "${src}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ${support})
    target_compile_definitions(${target} PRIVATE
      VEK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      VEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # One ctest entry per binary: starting a sanitized Qt process per test case
    # costs more than most of the cases themselves.
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
