#pragma once
// Helpers of the data-model tests: a library root with one phrase file, a node sink that
// records what the tree would show, and shortcuts for building trees.

#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/VekPhrase.h"
#include "model/VekSQLStore.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records node changes as the phrase tree would see them.
class TRecordingSink : public TVekNodeSink {
public:
    void BeginUpdate() override { ++Depth, ++Brackets; }
    void EndUpdate() override { --Depth; }
    void NodeCreated(TCustomVekData* Item, TCustomVekData*, TCustomVekData*) override
    {
        ++Created;
        if (Depth == 0)
            ++CreatedOutsideBracket;
        Shown.append(Item);
    }
    void NodeMoved(TCustomVekData*, TCustomVekData*, TCustomVekData*) override { ++Moved; }
    void NodeDeleting(TCustomVekData* Item) override
    {
        ++Deleted;
        Shown.removeOne(Item);
    }
    void NodeChanged(TCustomVekData*) override { ++Changed; }

    int Depth = 0, Brackets = 0, Created = 0, CreatedOutsideBracket = 0, Moved = 0, Deleted = 0, Changed = 0;
    QList<TCustomVekData*> Shown;
};

// Keeps the hotkeys the items register, in the order they came.
class TRecordingHotkeys : public TVekHotkeyRegistrar {
public:
    bool RegisterHotkey(TExShortcut Key, TVekData* Data) override
    {
        Keys.append({Key, Data});
        return true;
    }
    void UnRegisterHotkey(TExShortcut Key, TVekData* Data) override { Keys.removeOne({Key, Data}); }
    QList<QPair<TExShortcut, TVekData*>> Keys;
};

// A root owned by user "anna" with one phrase file.
struct TTestLibrary {
    explicit TTestLibrary(TVekNodeSink* Sink = nullptr, const QString& User = QStringLiteral("anna"),
                          const QString& Groups = QString(), const QString& Domain = QString())
        : Main(Sink, User, Groups, Domain)
    {
        File = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, QStringLiteral("file"), QString(), false));
    }
    TVekMainFile Main;
    TCustomVekFile* File;

    TCustomVekFolder* Folder(TCustomVekFolder* Parent, const QString& Desc)
    {
        return static_cast<TCustomVekFolder*>(Parent->Add(VekDataTypes::Folder, Desc, QString(), true));
    }
    TVekPhrase* Phrase(TCustomVekFolder* Parent, const QString& Desc, const QString& Autotext = QString())
    {
        auto p = static_cast<TVekPhrase*>(Parent->Add(VekDataTypes::Phrase, Desc, QString(), true));
        if (!Autotext.isEmpty())
            p->SetAutotext(Autotext);
        return p;
    }
};

// Descriptions of a folder's children in chain order.
inline QStringList ChildNames(TCustomVekFolder* Folder)
{
    QStringList r;
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData())
        r.append(c->Description());
    return r;
}

// Positions of a folder's children in chain order.
inline QList<int> ChildPositions(TCustomVekFolder* Folder)
{
    QList<int> r;
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData())
        r.append(c->Position);
    return r;
}

// The chain is consistent both ways and the counts match it.
inline bool ChainIsSound(TCustomVekFolder* Folder)
{
    int n = 0;
    TCustomVekData* prev = nullptr;
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        if (c->PrevData() != prev || c->ParentData() != Folder)
            return false;
        prev = c;
        ++n;
    }
    return prev == Folder->LastChild() && n == Folder->Count();
}

// An SQL store whose connection is open. Every statement fails, except the row lock,
// which answers LockAnswer (or fails too with LockFails).
class TFakeSQLStore : public TVekSQLStore {
public:
    bool IsOpen() const override { return true; }
    int UserID() const override { return 1; }
    int InsertItemRow(TCustomVekData*) override { return Fail<int>(); }
    void DeleteItemRow(int, bool) override { Fail<void>(); }
    bool SelectRow(const QString&, int, TSQLRow&, bool) override { return Fail<bool>(); }
    void UpdateRow(const QString&, int, const TSQLSetList&, bool, bool) override { Fail<void>(); }
    TDateTime SelectModDate(int, bool) override { return Fail<TDateTime>(); }
    TSQLLockResult LockRow(int, TDateTime& ServerModDate) override
    {
        if (LockFails)
            return Fail<TSQLLockResult>();
        ServerModDate = LockModDate;
        return LockAnswer;
    }
    void UnlockRow() override { ++Unlocks; }
    QList<TSQLEmbFile> SelectEmbFiles(int, bool) override { return Fail<QList<TSQLEmbFile>>(); }
    void DeleteEmbFiles(int, int, const QString&, bool) override { Fail<void>(); }
    void StoreEmbFile(int, const TSQLEmbFile&, bool) override { Fail<void>(); }
    void LoadPermissions(int, TVekPermissions&) override { Fail<void>(); }
    void SavePermissions(int, const TVekPermissions&, bool, bool) override { Fail<void>(); }
    QList<TSQLRow> SelectChildren(int) override { return Fail<QList<TSQLRow>>(); }
    void StorePositions(const QList<QPair<int, int>>&) override { Fail<void>(); }
    void CommitMain() override { Fail<void>(); }

    TSQLLockResult LockAnswer = TSQLLockResult::Locked;
    TDateTime LockModDate = 0;
    bool LockFails = false;
    int Failures = 0;
    int Unlocks = 0;

private:
    template <class T>
    T Fail()
    {
        ++Failures;
        throw EVekSQLError(QStringLiteral("connection lost"));
    }
};
