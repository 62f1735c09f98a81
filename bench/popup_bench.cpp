// The popup menu: building a popup of N entries and showing it (layout pass and the
// first paint of its window, offscreen), and one scroll step through a long list.

#include "input/ExPopupMenu.h"
#include "input/ui/ExMenuWindow.h"
#include "platform/VirtualKeys.h"
#include "platform/sim/SimDesktop.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char arg0[] = "popup_bench";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        InstallExMenuWidgets();
    }
    return *qApp;
}

void Fill(TExPopupMenu& m, int n)
{
    for (int i = 0; i < n; ++i)
        m.Items()->Add(TExMenuItem::NewExMenuItem(0, QStringLiteral("Phrase number %1").arg(i)));
}

void FirstPaint()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("ExMenuWindow"))
            w->grab();
}

void BM_BuildAndShowPopup(benchmark::State& state)
{
    App();
    TSimDesktop sim;
    sim.Install();
    for (auto _ : state) {
        TExPopupMenu m;
        Fill(m, int(state.range(0)));
        m.Popup(100, 100, 0, psmAutotext);
        FirstPaint();
        m.Hide(hrClosed);
    }
}
BENCHMARK(BM_BuildAndShowPopup)->Arg(20)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state)
{
    App();
    TSimDesktop sim;
    sim.Install();
    TExPopupMenu m;
    Fill(m, int(state.range(0)));
    m.Popup(100, 100, 0, psmAutotext);
    for (auto _ : state) {
        if (!m.Items()->ScrollStep(true))
            m.Items()->ScrollToTop();
    }
    m.Hide(hrClosed);
}
BENCHMARK(BM_ScrollStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
