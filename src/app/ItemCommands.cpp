#include "app/ItemCommands.h"

#include "app/Duplicates.h"
#include "core/FTLanguage.h"
#include "core/StrParseU.h"
#include "core/VekDialogs.h"
#include "model/ExtendedFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QFile>
#include <QFileInfo>

bool IsMainPhraseFile(const TCustomVekData* Item)
{
    auto* file = dynamic_cast<const TCustomVekFile*>(Item);
    return file && !dynamic_cast<const TExtendedFile*>(Item) && Item->ParentMainFile() &&
           Item->ParentMainFile()->MainFile() == file;
}

TWordDocumentMaker& WordDocumentMaker()
{
    static TWordDocumentMaker maker;
    return maker;
}

TNewItemPlace PlaceNewItem(TCustomVekData* Selected, TNewItemKind Kind, bool CtrlOnly)
{
    TNewItemPlace place;
    if (!Selected)
        return place;
    switch (Kind) {
    case TNewItemKind::Folder:
        place.Type = VekDataTypes::Folder;
        break;
    case TNewItemKind::Separator:
        place.Type = VekDataTypes::Separator;
        break;
    case TNewItemKind::Variable:
        place.Type = VekDataTypes::Variable;
        break;
    default:
        place.Type = VekDataTypes::Phrase;
    }
    if (auto* folder = dynamic_cast<TCustomVekFolder*>(Selected)) {
        place.SaveFrameFirst = true;
        place.Parent = folder;
        // Ctrl makes a new folder a sibling of the selected one, except on a phrase file.
        if (Kind == TNewItemKind::Folder && CtrlOnly && !folder->IsPhraseFile() && folder->ParentData())
            place.Parent = folder->ParentData();
        place.After = place.Parent->LastChild();
    } else {
        place.Parent = Selected->ParentData();
        place.After = Selected;
    }
    // The library root holds phrase files only.
    if (!place.Parent || dynamic_cast<TVekMainFile*>(place.Parent)) {
        place.Parent = nullptr;
        return place;
    }
    if (place.Parent->IsSW()) {
        TCustomVekFolder* library = place.Parent->IsPhraseFile() ? place.Parent : place.Parent->ParentFile();
        if (Kind == TNewItemKind::Folder) {
            // Groups do not nest: always at the end of the library.
            place.Type = VekDataTypes::SWGroup;
            place.Parent = library;
            place.After = library ? library->LastChild() : nullptr;
        } else if (Kind == TNewItemKind::Phrase || Kind == TNewItemKind::RichPhrase) {
            place.Type = VekDataTypes::SWData;
            place.WrapInFolder = place.Parent == library;
        }
    }
    return place;
}

QString DescriptionFromText(const QString& Text, int MaxLength)
{
    const QString d = CleanControlChars(Text.left(MaxLength > 0 ? MaxLength : 128)).trimmed();
    return d.isEmpty() ? VekText(1001) : d;
}

TCustomVekData* TItemCommands::NewItem(TCustomVekData* Selected, TNewItemKind Kind, bool CtrlOnly)
{
    const TNewItemPlace place = PlaceNewItem(Selected, Kind, CtrlOnly);
    if (!place.Parent)
        return nullptr;
    QByteArray picture;
    QString pictureFile;
    if (Kind == TNewItemKind::PicturePhrase) {
        pictureFile = fDialogs.ChoosePicture();
        if (pictureFile.isEmpty())
            return nullptr;
        QFile f(pictureFile);
        if (!f.open(QIODevice::ReadOnly)) {
            fDialogs.Error(f.errorString() + QStringLiteral("\n") + pictureFile, 825);
            return nullptr;
        }
        picture = f.readAll();
    }
    if (Kind == TNewItemKind::DocPhrase) {
        const TWordDocumentMaker& maker = WordDocumentMaker();
        const QString missing = maker.Make ? (maker.Missing ? maker.Missing() : QString()) : QStringLiteral("-");
        if (!missing.isEmpty()) {
            fDialogs.Error(FTLanguage().TranslateStr(3507), 825);
            return nullptr;
        }
    }
    if (place.SaveFrameFirst && SaveFrame)
        SaveFrame();
    QString desc;
    switch (Kind) {
    case TNewItemKind::Folder:
        desc = VekText(1005);
        break;
    case TNewItemKind::Phrase:
        desc = VekText(1001);
        break;
    case TNewItemKind::RichPhrase:
        desc = VekText(1002);
        break;
    case TNewItemKind::PicturePhrase:
        desc = VekText(1003);
        break;
    case TNewItemKind::Separator:
        desc = QStringLiteral("-");
        break;
    case TNewItemKind::Variable:
        desc = VekText(1006);
        break;
    case TNewItemKind::DocPhrase:
        desc = VekText(1017);
        break;
    }
    TCustomVekFolder* parent = place.Parent;
    TCustomVekData* after = place.After;
    if (place.WrapInFolder) {
        parent = dynamic_cast<TCustomVekFolder*>(
            parent->InsertNew(after, VekDataTypes::Folder, VekText(1005), Owner, true));
        if (!parent)
            return nullptr;
        after = nullptr;
    }
    TCustomVekData* item = parent->InsertNew(after, place.Type, desc, Owner, true);
    if (!item)
        return nullptr;
    if (auto* folder = dynamic_cast<TCustomVekFolder*>(item)) {
        folder->SetCanExport(true);
    } else if (auto* phrase = dynamic_cast<TVekPhrase*>(item)) {
        if (Kind == TNewItemKind::RichPhrase) {
            phrase->SetViewMode(1);
            phrase->SaveSQL();
        } else if (Kind == TNewItemKind::DocPhrase) {
            // The phrase is filled from a new empty document; without one it goes again.
            QString error;
            if (!WordDocumentMaker().Make(phrase, error)) {
                phrase->Delete(false);
                if (!error.isEmpty())
                    fDialogs.Error(FTLanguage().TranslateStr(3755).replace(QLatin1String("%s"), error), 825);
                return nullptr;
            }
            phrase->SetViewMode(4);
            phrase->SaveSQL();
        } else if (Kind == TNewItemKind::PicturePhrase) {
            const QString ext = u'.' + QFileInfo(pictureFile).suffix().toLower();
            phrase->SetDataStream(QString(), QString(), QString(), &picture, nullptr, ext, pictureFile, QString());
            phrase->SaveSQL();
        }
    }
    return item;
}

TVekVariable* TItemCommands::NewVariable(TCustomVekData* Item, int Value, int Increment)
{
    if (!Item)
        return nullptr;
    auto* folder = dynamic_cast<TCustomVekFolder*>(Item);
    TCustomVekFolder* parent = folder ? folder : Item->ParentData();
    if (!parent || dynamic_cast<TVekMainFile*>(parent))
        return nullptr;
    auto* var = dynamic_cast<TVekVariable*>(
        parent->InsertNew(folder ? folder->LastChild() : Item, VekDataTypes::Variable, VekText(1006), Owner, true));
    if (var) {
        var->SetValue(Value);
        var->SetIncrement(Increment);
    }
    return var;
}

TVekPhrase* TItemCommands::NewPhraseFromDrop(const QString& Plain, const QString& Rich, const QString& HTML,
                                             TCustomVekFolder* Folder, TCustomVekData* Prev)
{
    if (!Folder || dynamic_cast<TVekMainFile*>(Folder) || dynamic_cast<TExtendedFile*>(Folder))
        return nullptr;
    auto* phrase = dynamic_cast<TVekPhrase*>(Folder->InsertNew(
        Prev, VekDataTypes::Phrase, DescriptionFromText(Plain, MaxDescLength), Owner, true));
    if (phrase)
        phrase->SetData(Plain, Rich, HTML, nullptr, nullptr, QString(), QString(), QString());
    return phrase;
}

TVekPhrase* TItemCommands::NewWizardPhrase(TCustomVekData* Data, const QString& RichText)
{
    TCustomVekFolder* folder = dynamic_cast<TCustomVekFolder*>(Data);
    if (!folder || dynamic_cast<TVekMainFile*>(folder) || dynamic_cast<TExtendedFile*>(folder)) {
        TVekMainFile* main = Data ? Data->ParentMainFile() : nullptr;
        folder = main ? main->GetMainFile() : nullptr;
    }
    if (!folder)
        return nullptr;
    auto* phrase = dynamic_cast<TVekPhrase*>(
        folder->InsertNew(folder->LastChild(), VekDataTypes::Phrase, VekText(1001), Owner, true));
    if (!phrase)
        return nullptr;
    // Captured text without formatting arrives as plain text.
    if (RichText.startsWith(QLatin1String("{\\rtf"), Qt::CaseInsensitive))
        phrase->SetData(QString(), RichText, QString(), nullptr, nullptr, QString(), QString(), QString());
    else {
        phrase->SetData(RichText, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        phrase->SetViewMode(0);
    }
    return phrase;
}

TDeleteResult TItemCommands::DeleteItems(const QList<TCustomVekData*>& Selection)
{
    TDeleteResult r;
    if (Selection.isEmpty())
        return r;
    // The main phrase file is never deleted, also not as part of a selection of files.
    QList<TCustomVekData*> doomed;
    for (TCustomVekData* item : Selection)
        if (item && item->ParentData() && !IsMainPhraseFile(item) &&
            (item->CheckCanMove() || dynamic_cast<TExtendedFile*>(item)))
            doomed.append(item);
    if (doomed.isEmpty())
        return r;
    TItemRunScope scope(doomed.first(), fHost);
    bool asked = false;
    for (qsizetype i = 0; i < doomed.size(); ++i) {
        TCustomVekData* item = doomed[i];
        if (!asked) {
            auto* folder = dynamic_cast<TCustomVekFolder*>(item);
            if ((folder && folder->Count() > 0) || item->IsPhraseFile()) {
                asked = true;
                if (!fDialogs.Confirm(821, 824)) {
                    r.Stopped = true;
                    return r;
                }
            } else if (IsNoticeEnabled(1)) {
                // Switched off, the notice asks nothing and the next item is judged anew.
                asked = true;
                if (fDialogs.Notice(1) != mrYes) {
                    r.Stopped = true;
                    return r;
                }
            }
        }
        if (i == doomed.size() - 1) {
            r.Focus = item->NextData();
            if (!r.Focus)
                r.Focus = item->PrevData();
            if (!r.Focus)
                r.Focus = item->ParentData();
        }
        item->Delete(false);
        ++r.Deleted;
    }
    return r;
}

bool TItemCommands::DeleteDuplicatesCommand(TCustomVekData* Selected, const QList<TCustomVekData*>& Selection)
{
    if (!dynamic_cast<TCustomVekFolder*>(Selected) || !fDialogs.Confirm(843, 840))
        return false;
    TDuplicateRemover remover(fHost);
    for (TCustomVekData* item : Selection)
        if (auto* folder = dynamic_cast<TCustomVekFolder*>(item); folder && folder->Count() > 0) {
            fHost.Wait(873, folder->Count(), false);
            remover.MergeDuplicates(folder, false);
        }
    fHost.EndWait();
    DuplicatesDeleted = remover.DuplicatesDeleted;
    AutotextsMerged = remover.AutotextsMerged;
    fDialogs.Inform(SafeFormat(VekText(848), {QString::number(DuplicatesDeleted), QString::number(AutotextsMerged)}),
                    837);
    return true;
}
