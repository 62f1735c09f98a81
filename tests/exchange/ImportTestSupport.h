#pragma once
// Helpers of the import tests: a host that records what the user would have seen, a
// library with one phrase file, fixture files written by the tests, and the tree read
// back as text.

#include "QStringPrinter.h"
#include "../model/ModelTestSupport.h"

#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "app/Duplicates.h"
#include "exchange/ImportDispatcher.h"
#include "exchange/ImportHost.h"
#include "exchange/ImportText.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include "QuilletTestPaths.h"


class TFakeImportHost : public IImportHost {
public:
    void TmpEnable(bool Enable) override { Disabled += Enable ? -1 : 1; }
    void ShowWait(int TextNo, int Max, bool) override
    {
        WaitTexts.append(TextNo);
        WaitMax = Max;
        WaitShown = true;
    }
    void SetProgress(int Position) override
    {
        Progress.append(Position);
        if (CancelAtProgress >= 0 && Progress.size() > CancelAtProgress)
            WaitCancelled = true;
    }
    void HideWait() override { WaitShown = false; }
    bool Question(int TextNo, const QStringList& Args, int) override
    {
        Questions.append(TextNo);
        QuestionArgs.append(Args);
        return Answer;
    }
    void Warning(int TextNo, const QStringList&, int) override { Warnings.append(TextNo); }
    void Error(const QString& Message, int) override { Errors.append(Message); }
    void Balloon(int TextNo, int, int) override { Balloons.append(TextNo); }
    void SelectNode(TCustomVekData* Item) override { Selected = Item; }
    void NodeBubble(TCustomVekData*, int TextNo) override { Bubbles.append(TextNo); }
    void ShowReport(const TImportReport& Report) override { Reports.append(Report); }
    void OpenDownloadPage() override { ++DownloadPages; }
    QString ChooseFile(int, const QString& DefaultExt, int FilterNo, const QString&) override
    {
        ChooserExt = DefaultExt;
        ChooserFilter = FilterNo;
        return ChosenFile;
    }
    void Log(const QString& Text, int) override { LogLines.append(Text); }

    int Disabled = 0;
    QList<int> WaitTexts, Progress, Questions, Warnings, Balloons, Bubbles;
    QList<QStringList> QuestionArgs;
    QList<TImportReport> Reports;
    QStringList Errors, LogLines;
    int WaitMax = 0, DownloadPages = 0, ChooserFilter = 0, CancelAtProgress = -1;
    bool WaitShown = false, Answer = false;
    TCustomVekData* Selected = nullptr;
    QString ChooserExt, ChosenFile;
};

// Records the duplicate passes the dispatcher asks for.
class TFakeImportPasses : public IImportPasses {
public:
    void MergeEqualFolders(TCustomVekFolder* Folder) override { Calls.append(QStringLiteral("merge ") + Folder->Description()); }
    void DeleteDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope, bool) override
    {
        Calls.append(QStringLiteral("dups %1 excl %2 scope %3")
                         .arg(Folder->Description(), Excluded ? Excluded->Description() : QStringLiteral("-"),
                              Scope ? Scope->Description() : QStringLiteral("all")));
    }
    void MergeDuplicates(TCustomVekFolder* Folder, bool) override { Calls.append(QStringLiteral("join ") + Folder->Description()); }
    // Whether there is anything to remove is the real remover's answer.
    bool HasDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope) override
    {
        return TDuplicateRemover().HasDuplicates(Folder, Excluded, Scope);
    }
    QStringList Calls;
};

// One item as "description [autotext] = text", folders as "description/" with their
// children indented.
inline void DumpTree(TCustomVekFolder* Folder, QStringList& Out, const QString& Indent = QString())
{
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        if (auto* f = dynamic_cast<TCustomVekFolder*>(c)) {
            Out.append(Indent + f->Description() + u'/');
            DumpTree(f, Out, Indent + QStringLiteral("  "));
        } else if (auto* p = dynamic_cast<TVekPhrase*>(c)) {
            QString line = Indent + p->Description();
            if (!p->Autotext().isEmpty())
                line += QStringLiteral(" [") + p->Autotext() + u']';
            line += QStringLiteral(" = ") + p->GetPlainText(false);
            if (!p->RichTextField().isEmpty())
                line += QStringLiteral(" rtf:") + p->RichTextField();
            Out.append(line);
        }
    }
}
inline QStringList Tree(TCustomVekFolder* Folder)
{
    QStringList out;
    DumpTree(Folder, out);
    return out;
}

class ImportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
    }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        WaitCancelled = false;
    }
    QString WriteFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = Dir.filePath(Name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
        return path;
    }
    TCustomVekFolder* Import(const QString& Name, const QByteArray& Bytes, bool Silent = false, bool Optimize = false,
                             bool DoMerge = false, const QString& Desc = QString())
    {
        return Dispatcher.DoImport(WriteFile(Name, Bytes), Lib.File, nullptr, Desc, Silent, Optimize, DoMerge);
    }

    QTemporaryDir Dir;
    // The user of the library is the logged-on user, as in the program.
    TTestLibrary Lib{nullptr, GetWindowsUserName()};
    TFakeImportHost Host;
    TFakeImportPasses Passes;
    TImportDispatcher Dispatcher{Lib.Main, Host, &Passes};
};
