// What an insertion changed in the library reaches the phrase file on disk: at once
// after an ordinary insertion, and once after a burst of insertions that only advanced
// a variable.

#include "SimInput.h"

#include "core/Folders.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RoadSave, VariablesAreSavedAfterABurstOtherChangesAtOnce)
{
    QTemporaryDir dir;
    const TFolderSet oldFolders = Folders();
    TFolderSet folders = oldFolders;
    folders.DataFolder = dir.filePath("data/");
    folders.DocumentsFolder = dir.filePath("Documents/Quillet/");
    folders.TempFolder = dir.filePath("tmp/");
    SetFolders(folders);
    {
        TSimInput t;
        SharedDataModelSettings().CharsBefore = DefaultLeftChars();
        SharedDataModelSettings().CharsAfter = DefaultRightChars();
        TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
        main.SetDocumentsPath(folders.DocumentsFolder);
        main.LoadFromXML(QString());
        TCustomVekFile* file = main.MainFile();
        ASSERT_NE(file, nullptr);
        const QString path = folders.DocumentsFolder + "phrases.phr";
        auto* counter = static_cast<TVekVariable*>(file->Add(VekDataTypes::Variable, "counter", QString(), true));
        counter->SetValue(5);
        counter->SetAutotext("cnt");
        auto* phrase = static_cast<TVekPhrase*>(file->Add(VekDataTypes::Phrase, "hw", QString(), true));
        phrase->SetData("Hello", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        phrase->SetAutotext("hw");
        ASSERT_TRUE(main.AcceptChanges(false, true));
        const QByteArray clean = ReadFileBytes(path);
        ASSERT_FALSE(clean.isEmpty());
        t.Wnd->PhraseData = &main;
        t.Start();
        const HWND w = t.Editor();

        for (QChar c : QString("cnt cnt "))
            t.Type(c);
        EXPECT_EQ(t.Sim.WindowText(w), "5 6 ");
        EXPECT_EQ(counter->Value(), 7);
        EXPECT_TRUE(file->Modified()); // left for one save after the burst
        EXPECT_EQ(ReadFileBytes(path), clean);
        t.Wnd->Input.FlushPhraseDataCommit();
        EXPECT_FALSE(file->Modified());
        const QByteArray afterBurst = ReadFileBytes(path);
        EXPECT_NE(afterBurst, clean);

        // An ordinary insertion saves at once, the waiting variable with it.
        for (QChar c : QString("cnt hw "))
            t.Type(c);
        EXPECT_EQ(t.Sim.WindowText(w), "5 6 7 Hello ");
        EXPECT_FALSE(file->Modified());
        EXPECT_NE(ReadFileBytes(path), afterBurst);
        EXPECT_FALSE(t.Wnd->Input.CommitTimer->isActive());

        // The stored file holds the counter's last value.
        TVekMainFile again(nullptr, QStringLiteral("anna"), QString(), QString());
        again.SetDocumentsPath(folders.DocumentsFolder);
        again.LoadFromXML(QString());
        auto* stored = dynamic_cast<TVekVariable*>(again.Find("cnt"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Value(), 8);

        t.Wnd->Input.StopHook();
        t.Pump();
        t.Wnd->PhraseData = nullptr;
    }
    SetFolders(oldFolders);
}

} // namespace
