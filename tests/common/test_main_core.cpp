#include <QCoreApplication>
#include "MachineDirectory.h"
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DirectorySources() = NoMachineDirectory();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
