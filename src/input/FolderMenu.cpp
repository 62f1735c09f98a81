#include "input/FolderMenu.h"

#include "core/FTLanguage.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"
#include "model/VekTypes.h"

namespace {

bool IsSpecialListFile(const TCustomVekData* Item)
{
    return Item && Item->DataType() == VekDataTypes::ExtendedFile;
}

} // namespace

TExMenuItem* GenMenuItem(TCustomVekData* Item, const TFolderMenuEvents& Events)
{
    if (!Item)
        return nullptr;
    auto* folder = dynamic_cast<TCustomVekFolder*>(Item);
    if (folder && !folder->ShowInPopup())
        return nullptr;
    auto* e = TExMenuItem::NewExMenuItem(0, QString());
    e->Data = Item;
    if (!folder && Item->IsPhraseLike())
        e->OnClick = [Item, Events](TExMenuItem* Sender) {
            if (Events.OnItemClick)
                Events.OnItemClick(Sender->ParentPopup(), Item);
        };
    return e;
}

namespace {

// The item fills its entry through the data model's view of a menu entry.
class TEntryAdapter : public TVekMenuEntry {
public:
    explicit TEntryAdapter(TExMenuItem* Entry) : fEntry(Entry) {}
    void SetCaption(int Column, const QString& Text) override { fEntry->SetCaption(Column, Text); }
    QString Caption(int Column) const override { return fEntry->GetFullCaption(Column); }
    void SetTextColor(int Slot, std::uint32_t Color) override
    {
        fEntry->SetOwnTextColor(true);
        fEntry->SetTextColor(Slot, TColor(Color));
    }

private:
    TExMenuItem* fEntry;
};

} // namespace

void UpdatePopupItem(TExMenuItem* Entry, TCustomVekData* Item, const TFolderMenuEvents& Events)
{
    if (!Entry || !Item)
        return;
    TEntryAdapter adapter(Entry);
    Item->UpdatePopupItem(&adapter, false);
    if (Entry->GetFullCaption(0).isEmpty())
        Entry->SetCaption(0, QStringLiteral("?"));
    auto* folder = dynamic_cast<TCustomVekFolder*>(Item);
    if (!folder)
        return;
    if (!folder->Active()) {
        Entry->SetOwnTextColor(true);
        for (int c = 0; c < 4; ++c)
            Entry->SetTextColor(c, clGrayText);
    }
    SetNewPhraseEntry(Entry, folder, folder->ShowInsertMenu() && !folder->HideSubitems(), Events);
}

void SetNewPhraseEntry(TExMenuItem* Entry, TCustomVekFolder* Folder, bool Show, const TFolderMenuEvents& Events)
{
    if (!Entry || !Folder || IsSpecialListFile(Folder))
        return;
    if (!Show) {
        Entry->StaticClear();
        return;
    }
    if (Entry->StaticCount() > 0)
        return;
    auto* add = TExMenuItem::NewExMenuItem(0, FTLanguage().TranslateStr(713), false, false, true, clMenu);
    add->Name = QStringLiteral("NewPhraseInFolder");
    add->OnClick = [Folder, Events](TExMenuItem* Sender) {
        if (Events.OnInsertMenuClick)
            Events.OnInsertMenuClick(Sender->ParentPopup(), Folder);
    };
    Entry->StaticAdd(add);
}

void NewFolderMenu(TCustomVekFolder* Folder, TExMenuItem* ParentMenu, const QString& AppExe,
                   const QString& WndTitle, bool doCreateNew, const TFolderMenuEvents& Events)
{
    if (!Folder || !ParentMenu || !Folder->CanPasteToApp(AppExe, WndTitle) || Folder->HideSubitems())
        return;
    ParentMenu->Data = Folder;
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        auto* childFolder = dynamic_cast<TCustomVekFolder*>(c);
        if (auto* d = dynamic_cast<TVekData*>(c); d && !d->CanPasteToApp(AppExe, WndTitle))
            continue;
        if (childFolder && !childFolder->ShowInPopup())
            continue;
        TExMenuItem* e = GenMenuItem(c, Events);
        if (!e)
            continue;
        UpdatePopupItem(e, c, Events);
        ParentMenu->Add(e);
        if (childFolder)
            NewFolderMenu(childFolder, e, AppExe, WndTitle, doCreateNew, Events);
    }
    SetNewPhraseEntry(ParentMenu, Folder, !IsSpecialListFile(Folder) && doCreateNew && Folder->ShowInsertMenu(),
                      Events);
}

void EntrySearchText(TExPopupMenu*, TExMenuItem* Entry, QString& Text)
{
    auto* item = static_cast<TCustomVekData*>(Entry->Data);
    if (auto* v = dynamic_cast<TVekVariable*>(item))
        Text = QString::number(v->Value());
    else if (auto* ph = dynamic_cast<TVekPhrase*>(item))
        Text = ph->GetPlainText(false);
    else
        Text.clear();
}

