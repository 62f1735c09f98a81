#pragma once
// Answers the item commands' questions from a script and records what was asked.

#include "app/ItemDialogs.h"

#include <QStringList>
#include <deque>

class TFakeItemDialogs : public IItemDialogs {
public:
    // Answers of Confirm and Notice in order (Yes when the list is used up).
    std::deque<bool> Confirms;
    std::deque<int> Notices;
    bool ScopeAnswer = true, Recurse = false;
    QString Line;            // AskLine's answer (cancelled when null)
    QString InsertTextAnswer;
    TGenerateOptions GenerateAnswer;
    bool GenerateOk = true;
    int From = 10, To = 1000;
    bool RangeOk = true;
    QString Left, Right;
    bool AddsOk = true;
    QString Picture;
    // What was asked: "confirm:<text>", "notice:<row>", "scope", "line", "info:<text>", ...
    QStringList Asked;

    bool Confirm(int TextNo, int) override
    {
        Asked << QStringLiteral("confirm:%1").arg(TextNo);
        if (Confirms.empty())
            return true;
        const bool a = Confirms.front();
        Confirms.pop_front();
        return a;
    }
    int Notice(int Row) override
    {
        Asked << QStringLiteral("notice:%1").arg(Row);
        if (Notices.empty())
            return 6;
        const int a = Notices.front();
        Notices.pop_front();
        return a;
    }
    void Inform(const QString& Text, int) override { Asked << QStringLiteral("info:") + Text; }
    void Error(const QString& Text, int) override { Asked << QStringLiteral("error:") + Text; }
    bool AskScope(bool& R) override
    {
        Asked << QStringLiteral("scope");
        R = Recurse;
        return ScopeAnswer;
    }
    bool AskLine(int, int, QString& Value) override
    {
        Asked << QStringLiteral("line");
        if (Line.isNull())
            return false;
        Value = Line;
        return true;
    }
    QString AskInsertText(bool MultiLine) override
    {
        Asked << (MultiLine ? QStringLiteral("insert:lines") : QStringLiteral("insert:line"));
        return InsertTextAnswer;
    }
    bool AskGenerate(TGenerateOptions& O) override
    {
        Asked << QStringLiteral("generate");
        const int target = O.Target;
        O = GenerateAnswer;
        O.Target = target;
        return GenerateOk;
    }
    bool AskLengthRange(int& F, int& T) override
    {
        Asked << QStringLiteral("range");
        F = From;
        T = To;
        return RangeOk;
    }
    bool AskTextAdds(QString& L, QString& R) override
    {
        Asked << QStringLiteral("adds");
        L = Left;
        R = Right;
        return AddsOk;
    }
    QString ChoosePicture() override
    {
        Asked << QStringLiteral("picture");
        return Picture;
    }
};
