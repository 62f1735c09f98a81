// Main of the end-to-end test programs: the program's own X server and session bus
// start before the application, so that the application (and the clipboard) live
// on them. Only listing the tests starts nothing.

#include "X11TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || QByteArray(argv[i]).startsWith("--gtest_list_tests");
    // Dead keys and compose sequences follow the locale: one that has them.
    if (qEnvironmentVariableIsEmpty("LC_ALL") && qEnvironmentVariableIsEmpty("LC_CTYPE")
        && qEnvironmentVariableIsEmpty("LANG"))
        qputenv("LANG", "C.UTF-8");
    TX11TestEnv& env = TX11TestEnv::Instance();
    if (!listing && TXServer::Installed())
        env.StartServer();
    if (env.HasServer()) {
        qputenv("DISPLAY", env.Display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Before the application: Qt connects to the session bus once.
        if (!env.SessionBus().isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", env.SessionBus().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    env.StopServer();
    return result;
}
