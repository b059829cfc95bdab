# Helpers shared by every folder: a library made of the folder's sources, and
# one GoogleTest binary per module registered with ctest.

# vek_add_library(<target> <STATIC|SHARED> LIBS <libs...>)
# Takes every .cpp and .h of the calling folder (not its subfolders).
#
# With VEK_SHARED_LIBS every such library is shared, and has a static twin
# <target>_static of the same sources, built only where something links it: the
# preview libraries, which must carry engine copies of their own
# (vek_static_twin). A folder adds to such a library through vek_sources,
# vek_definitions, vek_includes and vek_link, which reach the twin too.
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
    if(VEK_SHARED_LIBS)
      add_library(${target}_static INTERFACE)
      target_include_directories(${target}_static INTERFACE "${PROJECT_SOURCE_DIR}")
      vek_twin_libs(${target} INTERFACE ${ARG_LIBS})
    endif()
    return()
  endif()
  if(VEK_SHARED_LIBS)
    set(kind SHARED)
  endif()
  add_library(${target} ${kind} ${srcs})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  if(VEK_SHARED_LIBS)
    # Without the export define the twin's compile lines are the shared
    # library's, so the compiler cache serves the second build of each source.
    set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
    add_library(${target}_static STATIC EXCLUDE_FROM_ALL ${srcs})
    target_include_directories(${target}_static PUBLIC "${PROJECT_SOURCE_DIR}")
    set_target_properties(${target}_static PROPERTIES POSITION_INDEPENDENT_CODE ON)
    vek_twin_libs(${target} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# Outside libraries are linked to a twin at once, in the folder that found them;
# the project's own wait for vek_link_static_twins, when every twin exists.
function(vek_twin_libs target scope)
  set(own)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^vek_")
      list(APPEND own ${lib})
    else()
      target_link_libraries(${target}_static ${scope} ${lib})
    endif()
  endforeach()
  get_property(twins GLOBAL PROPERTY VEK_STATIC_TWINS)
  if(NOT target IN_LIST twins)
    set_property(GLOBAL APPEND PROPERTY VEK_STATIC_TWINS ${target})
  endif()
  set_property(TARGET ${target}_static APPEND PROPERTY VEK_TWIN_LIBS ${own})
endfunction()

# The targets that compile a library: itself, and its twin in a shared build.
function(vek_compiled_targets var lib)
  set(targets ${lib})
  if(VEK_SHARED_LIBS AND TARGET ${lib}_static)
    list(APPEND targets ${lib}_static)
  endif()
  set(${var} ${targets} PARENT_SCOPE)
endfunction()

# vek_sources / vek_definitions / vek_includes(<library> <PUBLIC|PRIVATE> <items...>)
function(vek_on_compiled command lib)
  vek_compiled_targets(targets ${lib})
  foreach(t IN LISTS targets)
    cmake_language(CALL ${command} ${t} ${ARGN})
  endforeach()
endfunction()

function(vek_sources lib)
  vek_on_compiled(target_sources ${lib} ${ARGN})
endfunction()

function(vek_definitions lib)
  vek_on_compiled(target_compile_definitions ${lib} ${ARGN})
endfunction()

function(vek_includes lib)
  vek_on_compiled(target_include_directories ${lib} ${ARGN})
endfunction()

# vek_link(<library> <PUBLIC|PRIVATE> <libs...>): links more libraries to a
# library made by vek_add_library, and the matching twins to its twin.
function(vek_link lib scope)
  target_link_libraries(${lib} ${scope} ${ARGN})
  if(VEK_SHARED_LIBS AND TARGET ${lib}_static)
    vek_twin_libs(${lib} PUBLIC ${ARGN})
  endif()
endfunction()

# vek_static_twin(<var> <library>): the library to link where a copy of its own
# is wanted: the library itself, or its static twin in a shared build.
function(vek_static_twin var lib)
  if(VEK_SHARED_LIBS)
    set(${var} ${lib}_static PARENT_SCOPE)
  else()
    set(${var} ${lib} PARENT_SCOPE)
  endif()
endfunction()

# Called once every folder is added: each static twin links the twins of the
# project's libraries its original links, so a copy never reaches into a
# shared library.
function(vek_link_static_twins)
  get_property(twins GLOBAL PROPERTY VEK_STATIC_TWINS)
  foreach(target IN LISTS twins)
    get_property(libs TARGET ${target}_static PROPERTY VEK_TWIN_LIBS)
    set(mapped)
    foreach(lib IN LISTS libs)
      if(TARGET ${lib}_static)
        list(APPEND mapped ${lib}_static)
      else()
        list(APPEND mapped ${lib})
      endif()
    endforeach()
    get_target_property(type ${target}_static TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(${target}_static INTERFACE ${mapped})
    else()
      target_link_libraries(${target}_static PUBLIC ${mapped})
    endif()
  endforeach()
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
