// The macro highlighter's lexer on long lines: plain text, one long option value,
// and lines packed with commands (a 1 MB line should take well under 50 ms).
#include "macros/MacroHighlight.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

void Lex(benchmark::State& State, const QString& Line)
{
    for (auto _ : State) {
        TMacroLexer lexer;
        lexer.SetLine(Line, TTokenState{});
        qsizetype tokens = 0;
        while (lexer.Next())
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    State.SetBytesProcessed(State.iterations() * Line.size() * 2);
}

void BM_PlainLine(benchmark::State& State)
{
    Lex(State, QString(State.range(0), u'a'));
}
BENCHMARK(BM_PlainLine)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_LongValue(benchmark::State& State)
{
    QString line = QStringLiteral("{#replace ");
    while (line.size() < State.range(0))
        line += QStringLiteral("some words - and -dashes ");
    Lex(State, line + u'}');
}
BENCHMARK(BM_LongValue)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ManyCommands(benchmark::State& State)
{
    QString line;
    while (line.size() < State.range(0))
        line += QStringLiteral("x {#datetime -f dd.mm.yyyy -s 1D} {#trim {#clipboard -copy}} (* c *) ");
    Lex(State, line);
}
BENCHMARK(BM_ManyCommands)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
