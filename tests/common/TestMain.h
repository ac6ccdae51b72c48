/*
 * Defines main() macros in which the TestEnvironment comes first, so the environment variables and
 * settings paths are in place before the application object reads them. The application is then
 * created with Qt::AA_Use96Dpi set, and the test object is run through QTest::qExec, whose result
 * is the exit code.
 */
#pragma once

#include "TestEnvironment.h"

#include <QApplication>
#include <QtTest>

// Like QTEST_MAIN / QTEST_GUILESS_MAIN, but the test gets folders of its own
// (TestEnvironment) before the application object exists.
#define OSPRAY_TEST_MAIN_IMPL(TestObject, AppClass)                                                                     \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        testsupport::TestEnvironment environment;                                                                      \
        AppClass app(argc, argv);                                                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// For tests that need a QApplication, such as widget tests.
#define OSPRAY_TEST_MAIN(TestObject) OSPRAY_TEST_MAIN_IMPL(TestObject, QApplication)
// For tests that run with only a QCoreApplication.
#define OSPRAY_TEST_GUILESS_MAIN(TestObject) OSPRAY_TEST_MAIN_IMPL(TestObject, QCoreApplication)
