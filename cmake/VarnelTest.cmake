# varnel_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [QT])
# Declares one GoogleTest executable and registers its cases with CTest.
# QT tests run under Qt's offscreen platform so that no display is needed.
include(GoogleTest)
function(varnel_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_QT)
    add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/qt_test_main.cpp)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest Threads::Threads Qt6::Widgets)
  else()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE VARNEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                               VARNEL_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  set(env "")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(VARNEL_TSAN)
    # Qt is not built with ThreadSanitizer: its own threads (the image conversion
    # pool) synchronise in code TSan cannot see, so memory calls made from inside
    # Qt are not checked. Our threads hand data over with std::mutex, std::thread
    # and eventfd, which TSan does see.
    list(APPEND env "TSAN_OPTIONS=ignore_noninstrumented_modules=1 halt_on_error=1")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
