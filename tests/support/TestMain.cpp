// Test main: every test program runs inside a Qt application object.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../../src/platform/core/Paths.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never touch the desktop's secret service.
    if (qEnvironmentVariableIsEmpty("KALVEX_CREDENTIALS"))
        qputenv("KALVEX_CREDENTIALS", "memory");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRoot(home.path());
    QDir().mkpath(QStringLiteral(KALVEX_TEST_OUTPUT));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
