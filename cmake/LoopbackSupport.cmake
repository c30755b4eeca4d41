# What the tests and the benchmarks share from tests/support, built once for both: measuring
# recognition on recordings, and the loopback peers a whole session talks to. No test
# framework, so benchmarks need none.

# Qt's test macros report to Qt's test runner, which neither a GoogleTest test nor a benchmark
# runs: every source of either reads this header first, which refuses them.
set(BRIVANE_REFUSED_QT_TEST_MACROS ${PROJECT_SOURCE_DIR}/tests/support/RefusedQtTestMacros.h)

if(NOT TARGET brivane-loopback-support)
  add_library(brivane-loopback-support STATIC
    ${PROJECT_SOURCE_DIR}/tests/support/SpeechEvaluation.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/FakeHttpServer.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/FakeHttpServer.h
    ${PROJECT_SOURCE_DIR}/tests/support/FakeBackend.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/FakeModelService.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/FakeReviewService.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/FakeSharedKnowledgeService.cpp)
  target_include_directories(brivane-loopback-support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(brivane-loopback-support PUBLIC brivane-app)
  brivane_setup_target(brivane-loopback-support)
  target_compile_options(brivane-loopback-support PRIVATE "SHELL:-include ${BRIVANE_REFUSED_QT_TEST_MACROS}")
endif()
