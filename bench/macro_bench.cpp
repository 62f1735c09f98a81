// Expansion time of the macro interpreter against text length, number of commands
// and nesting depth, in collect mode with a trivial routine.
#include "macros/MacroHarness.h"
#include "macros/Macros.h"

#include <benchmark/benchmark.h>

namespace {

TMacroHarness& Harness()
{
    static TMacroHarness* h = [] {
        RegisterMacroRoutine(u"uppercase", [](TMacroContext& c, const QString& a) { return c.Succeed(a.toUpper()); });
        RegisterMacroRoutine(u"loop", [](TMacroContext& c, const QString& a) {
            const qsizetype at = a.lastIndexOf(QLatin1String("-count "));
            const qint64 n = a.mid(at + 7).trimmed().toLongLong();
            if (!c.ChargeRepetitions(n))
                return c.Fail(MacroErrBudget);
            return c.SucceedMacro(a.left(at - 1).repeated(n));
        });
        auto* harness = new TMacroHarness;
        harness->Interpreter().Host().Log = nullptr;
        return harness;
    }();
    return *h;
}

QString Literal(qsizetype size)
{
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog {not a command}.\n");
    QString s = line.repeated(size / line.size() + 1);
    s.truncate(size);
    return s;
}

void Run(benchmark::State& state, const QString& text, std::uint8_t mode = MacroOutCollect)
{
    TMacroHarness& h = Harness();
    for (auto _ : state) {
        if (mode == MacroOutCollect) {
            benchmark::DoNotOptimize(h.Expand(text));
        } else {
            h.Deliveries.clear();
            h.Waits.clear();
            h.Deliver(text, mode);
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

// Literal text with one command at its end: every character is scanned.
void BM_LiteralText(benchmark::State& state)
{
    Run(state, Literal(state.range(0)) + QStringLiteral("{#uppercase x}"));
}
BENCHMARK(BM_LiteralText)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);

// Literal text at the outer level of the clipboard mode (line ends, comments).
void BM_LiteralPaste(benchmark::State& state)
{
    Run(state, Literal(state.range(0)) + QStringLiteral("(* note *){#uppercase x}"), MacroOutClipboard);
}
BENCHMARK(BM_LiteralPaste)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);

// Many simple commands between short literal runs.
void BM_Commands(benchmark::State& state)
{
    const QString text = QStringLiteral("ab {#uppercase cd} ").repeated(state.range(0));
    Run(state, text);
    state.counters["commands/s"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Commands)->RangeMultiplier(10)->Range(10, 10000);

// Commands in a long text: the cost per command must not grow with the text.
void BM_CommandsInLongText(benchmark::State& state)
{
    const QString text = (Literal(100) + QStringLiteral("{#uppercase cd}")).repeated(state.range(0));
    Run(state, text);
    state.counters["commands/s"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommandsInLongText)->RangeMultiplier(10)->Range(10, 10000);

// Commands nested in the arguments of commands.
void BM_Nesting(benchmark::State& state)
{
    const int depth = int(state.range(0));
    const QString text = QStringLiteral("{#uppercase x").repeated(depth) + QStringLiteral("}").repeated(depth);
    Run(state, text.repeated(100));
}
BENCHMARK(BM_Nesting)->DenseRange(1, 20, 4);

// Macro text produced by a command and expanded again (a loop's body).
void BM_LoopBody(benchmark::State& state)
{
    Run(state, QStringLiteral("head {#loop ab{#uppercase c} -count %1} tail").arg(state.range(0)) + Literal(1 << 16));
}
BENCHMARK(BM_LoopBody)->RangeMultiplier(10)->Range(10, 10000);

} // namespace
