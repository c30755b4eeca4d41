#pragma once

// Read ahead of every test and benchmark source (tests/CMakeLists.txt, bench/CMakeLists.txt).
//
// Qt's test macros report to Qt's own test runner. Inside a GoogleTest test a failed QVERIFY or
// QCOMPARE, or a QTRY_* that times out, only returns from the enclosing function: the test
// passes. The Qt headers that define them are read first, so that a later <QTest> does not
// define them again and its functions (QTest::qWaitFor, key and mouse clicks, QSignalSpy) stay
// usable; then the macros are removed and poisoned: any later use, #define or #ifdef of one
// fails the compile with "attempt to use poisoned ...". Check with EXPECT_*/ASSERT_*; wait with
// brivane::test::waitUntil or QTest::qWaitFor and assert on what it returns.
//
// Programs that do not link Qt's test library (the benchmarks) do not read its headers: there
// the poison alone refuses them, as including them would define the poisoned names.

#ifdef QT_TESTLIB_LIB
#include <QtTest/qbenchmark.h>
#include <QtTest/qtestcase.h>
#endif

#undef QVERIFY
#undef QVERIFY2
#undef QVERIFY_THROWS_EXCEPTION
#undef QVERIFY_THROWS_NO_EXCEPTION
#undef QVERIFY_EXCEPTION_THROWN
#undef QCOMPARE
#undef QCOMPARE_OP_IMPL
#undef QCOMPARE_EQ
#undef QCOMPARE_NE
#undef QCOMPARE_LT
#undef QCOMPARE_LE
#undef QCOMPARE_GT
#undef QCOMPARE_GE
#undef QTRY_LOOP_IMPL
#undef QTRY_TIMEOUT_DEBUG_IMPL
#undef QTRY_IMPL
#undef QTRY_VERIFY
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE_OP_WITH_TIMEOUT_IMPL
#undef QTRY_COMPARE_EQ
#undef QTRY_COMPARE_EQ_WITH_TIMEOUT
#undef QTRY_COMPARE_NE
#undef QTRY_COMPARE_NE_WITH_TIMEOUT
#undef QTRY_COMPARE_LT
#undef QTRY_COMPARE_LT_WITH_TIMEOUT
#undef QTRY_COMPARE_LE
#undef QTRY_COMPARE_LE_WITH_TIMEOUT
#undef QTRY_COMPARE_GT
#undef QTRY_COMPARE_GT_WITH_TIMEOUT
#undef QTRY_COMPARE_GE
#undef QTRY_COMPARE_GE_WITH_TIMEOUT
#undef QFAIL
#undef QSKIP
#undef QSKIP_INTERNAL
#undef QEXPECT_FAIL
#undef QFETCH
#undef QFETCH_GLOBAL
#undef QTEST
#undef QWARN
#undef QBENCHMARK
#undef QBENCHMARK_ONCE

// clang-format off
#pragma GCC poison QVERIFY QVERIFY2 QVERIFY_THROWS_EXCEPTION QVERIFY_THROWS_NO_EXCEPTION
#pragma GCC poison QVERIFY_EXCEPTION_THROWN QVERIFY_EVENT
#pragma GCC poison QCOMPARE QCOMPARE_OP_IMPL QCOMPARE_EQ QCOMPARE_NE QCOMPARE_LT QCOMPARE_LE QCOMPARE_GT QCOMPARE_GE
#pragma GCC poison QTRY_LOOP_IMPL QTRY_TIMEOUT_DEBUG_IMPL QTRY_IMPL
#pragma GCC poison QTRY_VERIFY QTRY_VERIFY_WITH_TIMEOUT QTRY_VERIFY2 QTRY_VERIFY2_WITH_TIMEOUT
#pragma GCC poison QTRY_COMPARE QTRY_COMPARE_WITH_TIMEOUT QTRY_COMPARE_OP_WITH_TIMEOUT_IMPL
#pragma GCC poison QTRY_COMPARE_EQ QTRY_COMPARE_EQ_WITH_TIMEOUT QTRY_COMPARE_NE QTRY_COMPARE_NE_WITH_TIMEOUT
#pragma GCC poison QTRY_COMPARE_LT QTRY_COMPARE_LT_WITH_TIMEOUT QTRY_COMPARE_LE QTRY_COMPARE_LE_WITH_TIMEOUT
#pragma GCC poison QTRY_COMPARE_GT QTRY_COMPARE_GT_WITH_TIMEOUT QTRY_COMPARE_GE QTRY_COMPARE_GE_WITH_TIMEOUT
#pragma GCC poison QFAIL QSKIP QSKIP_INTERNAL QEXPECT_FAIL QFETCH QFETCH_GLOBAL QTEST QWARN
#pragma GCC poison QBENCHMARK QBENCHMARK_ONCE
// clang-format on
