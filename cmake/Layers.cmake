# srdo_include_root(TARGET DIR SCOPE): the headers of DIR are included as
# "<DIR from the source root>/Name.h" by TARGET (PRIVATE) or by TARGET and whatever links
# it (PUBLIC, INTERFACE). Each folder is reached through a link of its own under
# build/include/TARGET, so that a file sees the folders of the targets it links and no
# others: an include across the layers does not build.
function(srdo_include_root target dir scope)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${dir} ${root}/${rel} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# srdo_layer(NAME DIR DEPS...): a static library of every .cpp in DIR (an interface
# library while the folder has none yet), linked to DEPS.
function(srdo_layer name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX ".*_main\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARGN})
    srdo_include_root(${name} ${dir} PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
    srdo_include_root(${name} ${dir} INTERFACE)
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
  srdo_include_root(${name} ${dir} PRIVATE)
  target_compile_definitions(${name} PRIVATE SRDO_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
                                             SRDO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name})
endfunction()
