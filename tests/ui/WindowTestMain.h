#pragma once

#include <QApplication>
#include <QTest>

#include "core/actions/ProcessSetup.h"
#include "ui/Unit1.h"

// A test program for one Qt Test class, with the application prepared as the program's start-up
// prepares it.
#define KALVENTO_WINDOW_TEST_MAIN(TestClass)       \
    int main(int argc, char** argv) {              \
        kalvento::PrepareProcess();                \
        QApplication application(argc, argv);      \
        kalvento::PrepareApplication(application); \
        TestClass test;                            \
        return QTest::qExec(&test, argc, argv);    \
    }
