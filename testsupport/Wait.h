// Event-loop waits for GoogleTest bodies. QtTest's QTRY_* macros report to QtTest,
// which is not running here: a failed QTRY_* returns from the test, which then
// counts as passed. These fail the test instead.
#pragma once

#include <QTest>

#include <gtest/gtest.h>

// Runs the event loop until `cond` holds, for at most `ms` milliseconds; the test
// fails (and returns) when it never does.
#define VEK_WAIT_TRUE_MS(cond, ms)                                                                           \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, ms)) << "never became true: " #cond
// The default bound is generous: a sanitized build on a loaded machine can take
// seconds for what takes milliseconds on a quiet one, and waiting costs nothing
// when the condition comes true.
#define VEK_WAIT_TRUE(cond) VEK_WAIT_TRUE_MS(cond, 20000)

// Runs the event loop until `a` equals `b`, for at most `ms` milliseconds; the test
// fails (and returns) showing both values when they never match.
#define VEK_WAIT_EQ_MS(a, b, ms)                                                                             \
    do {                                                                                                     \
        if (!QTest::qWaitFor([&] { return (a) == (b); }, ms)) {                                              \
            ASSERT_EQ(a, b) << "after waiting " << (ms) << " ms";                                            \
        }                                                                                                    \
    } while (false)
#define VEK_WAIT_EQ(a, b) VEK_WAIT_EQ_MS(a, b, 20000)
