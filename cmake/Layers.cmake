# srdo_layer(NAME DIR DEPS...): a static library of every .cpp in DIR (an interface
# library while the folder has none yet), linked to DEPS.
function(srdo_layer name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX ".*_main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# srdo_tests(NAME DIR LIBS...): one test program of every test_*.cpp in DIR.
function(srdo_tests name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/test_*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} srdo_test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE SRDO_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
                                             SRDO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name})
endfunction()
