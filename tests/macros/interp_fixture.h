#pragma once
// Fixture of the interpreter tests: the recording harness with small routines of
// its own in place of the real commands, so that the interpreter is tested alone.

#include "macros/MacroHarness.h"
#include "macros/Macros.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Macro text in, result out.
struct Case {
    const char* in;
    const char* out;
};

class InterpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MacroState() = TMacroState();
        reg(u"uppercase", [](TMacroContext& c, const QString& a) { return c.Succeed(a.toUpper()); });
        reg(u"lowercase", [](TMacroContext& c, const QString& a) { return c.Succeed(a.toLower()); });
        reg(u"date", [this](TMacroContext& c, const QString&) {
            ++DateCalls;
            return c.Succeed(c.Now().date().toString(Qt::ISODate));
        });
        // Echo of the argument text as the routine receives it.
        reg(u"trim", [](TMacroContext& c, const QString& a) { return c.Succeed(QLatin1Char('[') + a + QLatin1Char(']')); });
        // Outside text: whatever the "clipboard" holds.
        reg(u"insertclipboard", [this](TMacroContext& c, const QString&) { return c.Succeed(Clipboard); });
        // Macro text of the program's own, expanded again.
        reg(u"clipboard", [](TMacroContext& c, const QString&) { return c.SucceedMacro(QStringLiteral("<{#uppercase pasted}>")); });
        reg(u"input", [this](TMacroContext& c, const QString& a) {
            Inputs << a;
            return InputCancels ? c.Fail(MacroErrCancelled) : c.Succeed(InputAnswer);
        });
        reg(u"env", [](TMacroContext& c, const QString&) { return c.Fail(1300); });
        reg(u"textfile", [](TMacroContext&, const QString&) -> bool { throw std::runtime_error("disk on fire"); });
        reg(u"run", [this](TMacroContext& c, const QString& a) {
            Actions << a;
            return RunFails ? c.Fail(1400) : c.Succeed(QString());
        });
        reg(u"mail", [this](TMacroContext& c, const QString& a) {
            Actions << QStringLiteral("mail:") + a;
            return c.Succeed(QString());
        });
        // The loop as the language defines it: the body COUNT times, expanded again.
        reg(u"loop", [](TMacroContext& c, const QString& a) {
            const qsizetype at = a.lastIndexOf(QLatin1String("-count "));
            const qint64 n = at < 0 ? 1 : a.mid(at + 7).trimmed().toLongLong();
            const QString body = at < 0 ? a : a.left(at).chopped(1);
            if (!c.ChargeRepetitions(n))
                return c.Fail(MacroErrBudget);
            return c.SucceedMacro(body.repeated(n));
        });
        RegisterMacroStep(TVekMacroType::mtSimKey, u"", [this](TMacroContext&, const QString& k, const QString& a) {
            Keys << k + QLatin1Char('|') + a;
        });
        RegisterMacroStep(TVekMacroType::mtInsert, u"", [this](TMacroContext& c, const QString& k, const QString& a) {
            Inserts << k + QLatin1Char('|') + a;
            const auto found = Phrases.constFind(a.trimmed());
            if (found == Phrases.constEnd())
                return;
            if (c.Frame()->OutputMode == MacroOutCollect)
                c.Frame()->Result->append(c.ExpandPhrase(*found));
            else
                c.ExpandInsertion(*found, c.Frame()->OutputMode, c.Frame()->PasteFlag);
        });
    }

    void TearDown() override
    {
        for (const QString& k : std::as_const(fRegistered))
            UnregisterMacroRoutine(k);
        UnregisterMacroStep(TVekMacroType::mtSimKey, u"");
        UnregisterMacroStep(TVekMacroType::mtInsert, u"");
    }

    void reg(QStringView keyword, TMacroRoutine r)
    {
        ASSERT_TRUE(RegisterMacroRoutine(keyword, std::move(r))) << keyword.toString().toStdString();
        fRegistered << keyword.toString();
    }

    TMacroHarness H;
    QString Clipboard;
    QString InputAnswer = QStringLiteral("answer");
    bool InputCancels = false;
    bool RunFails = false;
    int DateCalls = 0;
    QStringList Inputs, Actions, Keys, Inserts;
    QHash<QString, QString> Phrases;

private:
    QStringList fRegistered;
};
