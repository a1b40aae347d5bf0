# One place that turns a test folder into a GoogleTest executable registered with CTest:
# every *_test.cpp of the folder, the offscreen Qt platform, a label and a time-out per test.
include(GoogleTest)
find_package(GTest REQUIRED)

function(add_project_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_LABEL)
    set(T_LABEL ${name})
  endif()
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gmock Qt6::Test)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS ${T_LABEL}
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# Shorthand for a tests/<folder>: all its *_test.cpp files against the given libraries.
function(add_folder_test name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_project_test(${name} SOURCES ${sources} LIBS ${F_LIBS} LABEL ${name})
endfunction()

# A library shows the targets that link it its own headers and no others: each header is linked
# into the library's folder of the build tree (build/include/<library>) under the path it is
# included by ("log/live_frame.h"), and only that folder is on the library's include path. So a
# file that includes a header of a library it does not link, one above its own, does not build.
function(expose_headers name folder)
  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  if(folder MATCHES "^${PROJECT_SOURCE_DIR}/src/")
    set(root ${PROJECT_SOURCE_DIR}/src)
  else()
    set(root ${PROJECT_SOURCE_DIR})
  endif()
  foreach(header ${headers})
    file(RELATIVE_PATH path ${root} ${header})
    get_filename_component(dir ${PROJECT_BINARY_DIR}/include/${name}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${header} ${PROJECT_BINARY_DIR}/include/${name}/${path} SYMBOLIC)
  endforeach()
endfunction()

# Shorthand for a library folder: every .cpp/.h of the folder (main.cpp excluded), its headers
# exposed as above.
function(add_folder_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  # Links of headers that moved or went away must not outlive them.
  file(REMOVE_RECURSE ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/include/${name})
  expose_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_BINARY_DIR}/include/${name})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  else()
    # A folder that holds no code yet still gives its name to the targets that link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_BINARY_DIR}/include/${name})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()
