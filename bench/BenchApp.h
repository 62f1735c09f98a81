#pragma once
// The widget benchmarks' application: one QApplication on the offscreen platform,
// made on first use.

#include <QApplication>

inline QApplication& BenchApp()
{
    static int argc = 1;
    static char arg0[] = "quillet_bench";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return *static_cast<QApplication*>(QCoreApplication::instance());
}
