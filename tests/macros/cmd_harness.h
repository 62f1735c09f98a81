#pragma once
// A small expansion harness for the command tests: an interpreter in collect mode
// with a fixed clock, a seeded random source, texts by number shown as "<text N>"
// and the log lines kept for inspection.

#include "QStringPrinter.h"
#include "macros/MacroDate.h"
#include "macros/MacroInterpreter.h"
#include "macros/MacroKeys.h"
#include "macros/MacroSystem.h"
#include "macros/MacroText.h"
#include "macros/Macros.h"
#include "macros/MathExpression.h"
#include "platform/sim/SimDesktop.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <random>

struct CmdHarness {
    explicit CmdHarness(QDateTime now = QDateTime(QDate(2024, 3, 4), QTime(14, 5, 9)),
                        unsigned seed = 7)
        : Now(now), Rng(seed)
    {
        RegisterTextMacroRoutines();
        RegisterCalcMacroRoutines();
        RegisterDateMacroRoutines();
        RegisterSystemMacroRoutines();
        RegisterKeyMacroSteps();
        TMacroHost host;
        host.Now = [this] { return Now; };
        host.Random = [this](std::uint32_t bound) {
            return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(Rng);
        };
        host.Text = [](int n) { return QStringLiteral("<text %1>").arg(n); };
        host.Log = [this](int, const QString& text) { Log << text; };
        host.Wait = [this](int ms) { Waited << ms; };
        Interpreter = std::make_unique<TMacroInterpreter>(host);
    }

    // Expands a text at depth 0, collecting, as a fresh expansion.
    QString Expand(const QString& text)
    {
        ResetMacroState(nullptr);
        return Interpreter->Expand(text);
    }

    QDateTime Now;
    std::mt19937 Rng;
    QStringList Log;
    QList<int> Waited;
    std::unique_ptr<TMacroInterpreter> Interpreter;
};

// Runs a command on its own, outside any expansion: true on success, else the error
// number in Error; the result in Result when given.
inline bool RunMacroCommand(const QString& command, int& Error, QString* Result = nullptr)
{
    ResetMacroState(nullptr);
    const bool ok = ExecMacroCommand(command);
    Error = ok ? 0 : GetMacroError();
    if (Result)
        *Result = GetMacroResult();
    return ok;
}

// Commands run on the simulated desktop, with one window ("Notes") in front and
// nothing injected yet.
class CmdOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sim.Install();
        Wnd = Sim.CreateWindow(QStringLiteral("Notes"));
        Sim.ClearInjected();
    }
    TSimDesktop Sim;
    HWND Wnd = 0;
    CmdHarness H;
};

// Readable failure messages.
