// The calculator and the regular-expression commands on long inputs. Each benchmark
// reports its complexity in the input length, so a quadratic step shows up as such.
#include "macros/MacroText.h"
#include "macros/Macros.h"
#include "macros/MathExpression.h"

#include <benchmark/benchmark.h>

namespace {

const TNumberMarks kMarks{u'.', u','};

// "1.5+2*3-4/2+..." with N operands.
QString LongSum(qsizetype operands)
{
    static const char* const terms[] = {"1.5", "+2*3", "-4/2", "+10^2", "-7"};
    QString e;
    e.reserve(operands * 4);
    e += QLatin1String(terms[0]);
    for (qsizetype i = 1; i < operands; ++i)
        e += QLatin1String(terms[1 + i % 4]);
    return e;
}

void BM_EvaluateLongExpression(benchmark::State& state)
{
    const QString e = LongSum(state.range(0));
    QString r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EvaluateExpression(e, kMarks, r));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * e.size() * 2);
}
BENCHMARK(BM_EvaluateLongExpression)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

void BM_EvaluateDeepParentheses(benchmark::State& state)
{
    const qsizetype n = state.range(0);
    const QString e = QString(n, u'(') + QStringLiteral("1+1") + QString(n, u')');
    QString r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EvaluateExpression(e, kMarks, r));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_EvaluateDeepParentheses)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

void BM_EvaluateSignRuns(benchmark::State& state)
{
    // Long runs of signs are folded by the normalisation passes.
    const qsizetype n = state.range(0);
    QString e = QStringLiteral("1");
    for (qsizetype i = 0; i < n; ++i)
        e += i % 2 ? u'+' : u'-';
    e += QStringLiteral("2");
    QString r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EvaluateExpression(e, kMarks, r));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_EvaluateSignRuns)->RangeMultiplier(4)->Range(256, 262144)->Complexity();

void BM_CalcCommandWithGrouping(benchmark::State& state)
{
    // The front end: options from the end, mark guessing over every number token,
    // the grouping check and the evaluation.
    QString e;
    for (qsizetype i = 0; i < state.range(0); ++i)
        e += i ? QStringLiteral("+1,234.5") : QStringLiteral("1,234.5");
    e += QStringLiteral(" -round 2 -thousands , -digits 3");
    const TCalcSettings settings{kMarks, 2};
    QString r;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalculateMacroExpression(e, settings, r));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CalcCommandWithGrouping)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

QString LongText(qsizetype chars)
{
    // Mixed text with non-ASCII letters and a number near the end.
    QString t;
    t.reserve(chars + 16);
    static const QString word = QStringLiteral("Grüße aus Köln, ");
    while (t.size() < chars)
        t += word;
    t.truncate(chars);
    t += QStringLiteral(" order 4711 sent");
    return t;
}

void RunCommand(benchmark::State& state, const QString& command)
{
    RegisterTextMacroRoutines();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExecMacroCommand(command));
        benchmark::DoNotOptimize(GetMacroResult());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * command.size() * 2);
}

void BM_RegexGetCommand(benchmark::State& state)
{
    RunCommand(state, QStringLiteral("regexget -expr [0-9]+ -text ") + LongText(state.range(0)));
}
BENCHMARK(BM_RegexGetCommand)->RangeMultiplier(8)->Range(1024, 1 << 20)->Complexity();

void BM_RegexPosCommand(benchmark::State& state)
{
    RunCommand(state, QStringLiteral("regexpos -expr [0-9]+ -text ") + LongText(state.range(0)));
}
BENCHMARK(BM_RegexPosCommand)->RangeMultiplier(8)->Range(1024, 1 << 20)->Complexity();

void BM_RegexRepCommand(benchmark::State& state)
{
    RunCommand(state, QStringLiteral("regexrep -expr ö|ü -repexpr [\\0] -text ") + LongText(state.range(0)));
}
BENCHMARK(BM_RegexRepCommand)->RangeMultiplier(8)->Range(1024, 1 << 20)->Complexity();

void BM_ReplaceCommand(benchmark::State& state)
{
    RunCommand(state, QStringLiteral("replace ") + LongText(state.range(0)) +
                          QStringLiteral(" -oldtext Köln -newtext Cologne"));
}
BENCHMARK(BM_ReplaceCommand)->RangeMultiplier(8)->Range(1024, 1 << 20)->Complexity();

void BM_CondCommand(benchmark::State& state)
{
    RunCommand(state, QStringLiteral("cond -if 1 = 1 -then ") + LongText(state.range(0)) +
                          QStringLiteral(" -else no"));
}
BENCHMARK(BM_CondCommand)->RangeMultiplier(8)->Range(1024, 1 << 20)->Complexity();

} // namespace
