#include "app/ManagerActions.h"

#include "model/ExtendedFile.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QHash>
#include <QStringList>

namespace {
using M = TManagerMenu;
using G = TToolGroup;

const std::vector<TManagerActionDef>& Table()
{
    static const std::vector<TManagerActionDef> table{
        {"NewLocalFileAct", 3520, "New &Local Phrase File...", "", M::File, G::None, false, 0},
        {"NewNetworkFileAct", 3521, "New &Network Phrase File...", "", M::File, G::None, false, 0},
        {"NewURLFileAct", 3522, "New Phrase File from &URL...", "", M::File, G::None, false, 0},
        {"NewFTPFileAct", 3523, "New &FTP Phrase File...", "", M::File, G::None, false, 0},
        {"NewSQLFileAct", 3524, "New &Server Phrase File...", "", M::File, G::None, false, 0},
        {"OpenLocalFileAct", 3525, "&Open Phrase File...", "Ctrl+O", M::File, G::File, false, 0},
        {"OpenNetworkFileAct", 3526, "Open N&etwork Phrase File...", "", M::File, G::None, false, 0},
        {"OpenURLFileAct", 3527, "Open Phrase File from U&RL...", "", M::File, G::None, false, 0},
        {"OpenFTPFileAct", 3528, "Open F&TP Phrase File...", "", M::File, G::None, false, 0},
        {"OpenSQLFileAct", 3529, "Open Ser&ver Phrase File...", "", M::File, G::None, false, 0},
        {"SaveAct", 3530, "&Save", "Ctrl+S", M::File, G::File, false, 0},
        {"SaveAsAct", 3531, "Save &As...", "", M::File, G::None, false, 0},
        {"CancelAct", 3532, "&Cancel Changes", "", M::File, G::None, false, 0},
        {"RefreshAct", 3533, "Re&load", "F5", M::File, G::None, false, 0},
        {"PassAct", 3534, "Pass&word...", "", M::File, G::None, false, 0},
        {"RestoreBackupAct", 3535, "Restore from &Backup...", "", M::File, G::None, false, 0},
        {"BackupAct", 3536, "Back &Up Server Data", "", M::File, G::None, false, 0},
        {"RestoreAct", 3537, "Restore Server &Data", "", M::File, G::None, false, 0},
        {"OptimizeAct", 3538, "O&ptimize Server Data", "", M::File, G::None, false, 0},
        {"FolderPropsAct", 3539, "P&roperties...", "Alt+Return", M::File, G::None, false, 0},
        {"ProtocolAct", 3540, "Open phr:// &Links", "", M::File, G::None, true, 0},
        {"SettingsAct", 3992, "Se&ttings...", "", M::File, G::None, false, 0},
        {"ExitAct", 3541, "E&xit", "", M::File, G::File, false, 0},
        {"CutNodeAct", 3542, "Cu&t", "Ctrl+X", M::Edit, G::Clipboard, false, 0},
        {"CopyNodeAct", 3543, "&Copy", "Ctrl+C", M::Edit, G::Clipboard, false, 0},
        {"PasteNodeAct", 3544, "&Paste", "Ctrl+V", M::Edit, G::Clipboard, false, 0},
        {"DelAct", 3545, "&Delete", "Del", M::Edit, G::Items, false, 0},
        {"DuplicateAct", 3546, "D&uplicate", "Ctrl+D", M::Edit, G::Items, false, 0},
        {"UpAct", 3547, "Move &Up", "Ctrl+Shift+Up", M::Edit, G::None, false, 0},
        {"DownAct", 3548, "Move Do&wn", "Ctrl+Shift+Down", M::Edit, G::None, false, 0},
        {"SelectAllNodesAct", 3549, "Select &All", "Ctrl+A", M::Edit, G::None, false, 0},
        {"SortAscAct", 3550, "Sort &Ascending", "", M::Edit, G::None, false, 0},
        {"SortDescAct", 3551, "Sort &Descending", "", M::Edit, G::None, false, 0},
        {"FindRepAct", 3552, "&Find and Replace...", "Ctrl+H", M::Edit, G::None, false, 0},
        {"TextAddAct", 3553, "Add &Text...", "", M::Edit, G::None, false, 0},
        {"DelDuplicatesAct", 3554, "Remove Duplicate P&hrases", "", M::Edit, G::None, false, 0},
        {"ActiveAct", 3555, "Acti&ve", "", M::Edit, G::None, true, 0},
        {"ShowInPopupAct", 3556, "Show in Pop&up", "", M::Edit, G::None, true, 0},
        {"PlaceOnDesktopAct", 3760, "Place on &Desktop", "", M::Edit, G::None, true, 0},
        {"PrivateAllAct", 3557, "All", "", M::Edit, G::None, false, 0},
        {"PrivateGroupAct", 3558, "Only my workgroup", "", M::Edit, G::None, false, 0},
        {"PrivateMeAct", 3559, "Only me", "", M::Edit, G::None, false, 0},
        {"CommentAct", 194, "Co&mment", "", M::Edit, G::None, false, 3509},
        {"UncommentAct", 193, "U&ncomment", "", M::Edit, G::None, false, 3509},
        {"EditMacroAct", 3560, "&Edit Macro...", "", M::Edit, G::None, false, 0},
        {"NewPhraseAct", 3561, "&Phrase", "Ctrl+N", M::New, G::Items, false, 0},
        {"NewRTFPhraseAct", 3562, "&Rich Text Phrase", "", M::New, G::None, false, 0},
        {"NewBmpPhraseAct", 3563, "P&icture Phrase", "", M::New, G::None, false, 0},
        {"NewHTMLPhraseAct", 3564, "HTML Phrase", "", M::New, G::None, false, 3509},
        {"NewDocPhraseAct", 3565, "&Word Processor Phrase", "", M::New, G::None, false, 0},
        {"NewVarAct", 3566, "Varia&ble", "", M::New, G::None, false, 0},
        {"NewFolderAct", 3567, "&Folder", "Ctrl+Shift+N", M::New, G::Items, false, 0},
        {"NewSepAct", 3568, "&Separator", "", M::New, G::None, false, 0},
        {"MacroDateAct", 3569, "&Date", "", M::Macros, G::Macros, false, 0},
        {"MacroTimeAct", 3570, "&Time", "", M::Macros, G::Macros, false, 0},
        {"MacroDateTimeAct", 3571, "Date &and Time", "", M::Macros, G::Macros, false, 0},
        {"MacroCalendarAct", 3572, "Ca&lendar", "", M::Macros, G::Macros, false, 0},
        {"MacroClbAct", 3573, "&Clipboard", "", M::Macros, G::Macros, false, 0},
        {"MacroClbCopyAct", 3574, "C&opy to Clipboard", "", M::Macros, G::Macros, false, 0},
        {"MacroClbInsertAct", 3575, "&Insert Clipboard", "", M::Macros, G::Macros, false, 0},
        {"MacroClbSetAct", 3576, "&Set Clipboard", "", M::Macros, G::Macros, false, 0},
        {"MacroRndAct", 3577, "&Random Phrase", "", M::Macros, G::Macros, false, 0},
        {"ImportAct", 3578, "&Import...", "", M::ImportExport, G::Items, false, 0},
        {"ImportFileAct", 3579, "Import Phrase &File...", "", M::ImportExport, G::None, false, 3509},
        {"ImpWizAct", 3580, "Import &Wizard...", "", M::ImportExport, G::None, false, 3509},
        {"ImportAHKAct", 3581, "Import &Hotstring Script...", "", M::ImportExport, G::None, false, 0},
        {"ImportDAAct", 3582, "Import &Command File...", "", M::ImportExport, G::None, false, 0},
        {"ImportInstAct", 3583, "Import &Glossary...", "", M::ImportExport, G::None, false, 0},
        {"ImportShortHandAct", 3584, "Import &Shorthand List...", "", M::ImportExport, G::None, false, 0},
        {"TexterImpAct", 3585, "Import &Trigger List...", "", M::ImportExport, G::None, false, 0},
        {"GhostAct", 3586, "Import &Typing Tool Library...", "", M::ImportExport, G::None, false, 0},
        {"ImportWordAct", 3587, "Import Word Processor Auto&Correct", "", M::ImportExport, G::None, false, 0},
        {"ImportWordTextAct", 3588, "Import Word Processor &AutoText", "", M::ImportExport, G::None, false, 0},
        {"SnipwrightImportAct", 3589, "Import Snip&wright Library...", "", M::ImportExport, G::None, false, 0},
        {"SnipwrightExportAct", 3590, "Export Sni&pwright Library...", "", M::ImportExport, G::None, false, 0},
        {"ExportAct", 3591, "&Export Phrase File...", "", M::ImportExport, G::None, false, 0},
        {"ExportXMLAct", 3592, "Export &XML...", "", M::ImportExport, G::None, false, 0},
        {"CSVAct", 3593, "Export C&SV...", "", M::ImportExport, G::None, false, 0},
        {"HTMLExpAct", 3594, "Export HT&ML...", "", M::ImportExport, G::None, false, 0},
        {"ExportWordAct", 3595, "Export to Wo&rd Processor...", "", M::ImportExport, G::None, false, 0},
        {"WrapAct", 166, "&Word Wrap", "", M::View, G::None, true, 0},
        {"CharsAct", 197, "Show Special &Characters", "", M::View, G::None, true, 0},
        {"GutterAct", 195, "Show &Gutter", "", M::View, G::None, true, 0},
        {"SynAct", 196, "&Syntax Highlighting", "", M::View, G::None, true, 0},
        {"PlainAct", 170, "Convert to &Plain Text", "", M::View, G::None, false, 0},
        {"RTFAct", 173, "Convert to &Rich Text", "", M::View, G::None, false, 0},
        {"HTMLAct", 167, "Convert to &HTML", "", M::View, G::None, false, 3509},
        {"WordAct", 178, "Convert with the &Word Processor", "", M::View, G::None, false, 3509},
        {"SourceAct", 172, "HTML &Source", "", M::View, G::None, false, 3509},
        {"RemFormatAct", 3596, "Remove &Formatting", "", M::View, G::None, false, 0},
        {"FontBiggerAct", 3597, "&Bigger Font", "Ctrl++", M::View, G::None, false, 0},
        {"FontSmallerAct", 3598, "S&maller Font", "Ctrl+-", M::View, G::None, false, 0},
        {"FontDefaultAct", 3599, "&Default Font Size", "Ctrl+0", M::View, G::None, false, 0},
        {"HelpAct", 3600, "&Help", "F1", M::Help, G::Help, false, 0},
        {"UpdatesAct", 3601, "Check for &Updates", "", M::Help, G::Help, false, 0},
        {"WantMoreAct", 3602, "&More Phrases", "", M::Help, G::Help, false, 0},
        {"DonateAct", 3603, "&Donate", "", M::Help, G::Help, false, 0},
        {"LogAct", 3606, "&Log Viewer", "", M::Help, G::None, false, 0},
        {"ShowConfigItem", 3607, "Open &config.xml", "", M::Help, G::None, false, 0},
    };
    return table;
}
}

QString ManagerActionIconName(const QString& Name)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("OpenLocalFileAct"), QStringLiteral("document-open")},
        {QStringLiteral("SaveAct"), QStringLiteral("document-save")},
        {QStringLiteral("SaveAsAct"), QStringLiteral("document-save-as")},
        {QStringLiteral("ExitAct"), QStringLiteral("application-exit")},
        {QStringLiteral("CutNodeAct"), QStringLiteral("edit-cut")},
        {QStringLiteral("CopyNodeAct"), QStringLiteral("edit-copy")},
        {QStringLiteral("PasteNodeAct"), QStringLiteral("edit-paste")},
        {QStringLiteral("DelAct"), QStringLiteral("edit-delete")},
        {QStringLiteral("NewPhraseAct"), QStringLiteral("document-new")},
        {QStringLiteral("NewFolderAct"), QStringLiteral("folder-new")},
        {QStringLiteral("MacroCalendarAct"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("FindRepAct"), QStringLiteral("edit-find-replace")},
        {QStringLiteral("UpAct"), QStringLiteral("go-up")},
        {QStringLiteral("DownAct"), QStringLiteral("go-down")},
        {QStringLiteral("SortAscAct"), QStringLiteral("view-sort-ascending")},
        {QStringLiteral("SortDescAct"), QStringLiteral("view-sort-descending")},
        {QStringLiteral("RefreshAct"), QStringLiteral("view-refresh")},
        {QStringLiteral("HelpAct"), QStringLiteral("help-browser")},
        {QStringLiteral("UpdatesAct"), QStringLiteral("system-software-update")},
    };
    return names.value(Name);
}

const std::vector<TManagerActionDef>& ManagerActionDefs()
{
    return Table();
}

const TManagerActionDef* FindManagerAction(const QString& Name)
{
    for (const TManagerActionDef& d : Table())
        if (Name == QLatin1String(d.Name))
            return &d;
    return nullptr;
}

int ManagerMenuTextNo(TManagerMenu Menu)
{
    return 3490 + int(Menu);
}

const char* ManagerMenuText(TManagerMenu Menu)
{
    static const char* const texts[] = {"&File", "&Edit", "&New", "&Macros", "&Import/Export", "&View", "&Help"};
    return texts[int(Menu)];
}

namespace {
const QStringList& NewItemActions()
{
    static const QStringList names{QStringLiteral("NewPhraseAct"),    QStringLiteral("NewDocPhraseAct"),
                                   QStringLiteral("NewBmpPhraseAct"), QStringLiteral("NewRTFPhraseAct"),
                                   QStringLiteral("NewVarAct"),
                                   QStringLiteral("NewSepAct")};
    return names;
}
const QStringList& NewFileActions()
{
    static const QStringList names{QStringLiteral("NewLocalFileAct"), QStringLiteral("NewNetworkFileAct"),
                                   QStringLiteral("NewURLFileAct"), QStringLiteral("NewFTPFileAct"),
                                   QStringLiteral("NewSQLFileAct")};
    return names;
}
const QStringList& OpenFileActions()
{
    static const QStringList names{QStringLiteral("OpenLocalFileAct"), QStringLiteral("OpenNetworkFileAct"),
                                   QStringLiteral("OpenURLFileAct"), QStringLiteral("OpenFTPFileAct"),
                                   QStringLiteral("OpenSQLFileAct")};
    return names;
}
const QStringList& ImportActions()
{
    static const QStringList names{QStringLiteral("ImportAHKAct"), QStringLiteral("ImportDAAct"),
                                   QStringLiteral("GhostAct"), QStringLiteral("SnipwrightImportAct"),
                                   QStringLiteral("ImpWizAct")};
    return names;
}

class TStates {
public:
    explicit TStates(TActionStates& S) : s(S) {}
    TActionState& operator[](const char* Name) { return s[QLatin1String(Name)]; }
    void Enable(const char* Name, bool Value) { (*this)[Name].Enabled = Value; }
    void Show(const char* Name, bool Value) { (*this)[Name].Visible = Value; }
    void Check(const char* Name, bool Value) { (*this)[Name].Checked = Value; }
    void EnableAll(const QStringList& Names, bool Value)
    {
        for (const QString& n : Names)
            s[n].Enabled = Value;
    }
    // The import menu entry, ImportAct and every import action follow one value.
    void Imports(bool Value, bool WordExists)
    {
        Enable(ImportMenuName, Value);
        Enable("ImportAct", Value);
        Enable("ImportWordAct", Value && WordExists);
        Enable("ImportWordTextAct", Value && WordExists);
        EnableAll(ImportActions(), Value);
    }
    // The special-list and no-item states hide the file-only actions.
    void HideFileOnly()
    {
        for (const char* n : {"RestoreBackupAct", "BackupAct", "RestoreAct", "OptimizeAct", "SaveAsAct"})
            Show(n, false);
        Enable("SaveAsAct", false);
    }

private:
    TActionStates& s;
};

// The phrase file an item belongs to (the item itself for a file).
TCustomVekFile* FileOf(TCustomVekData* Item)
{
    if (auto* f = dynamic_cast<TCustomVekFile*>(Item))
        return f;
    return Item ? Item->ParentFile() : nullptr;
}

bool FileBusyWithItself(const TCustomVekFile* F)
{
    return F && (F->Loading() || F->TransferRunning() || F->IsSaving() || F->IsClearing());
}

int ChildCount(TCustomVekData* Item)
{
    auto* f = dynamic_cast<TCustomVekFolder*>(Item);
    if (!f)
        return 0;
    int n = 0;
    for (TCustomVekData* c = f->FirstChild(); c && n < 2; c = c->NextData())
        ++n;
    return n;
}
}

bool MacroGroupVisible(const TActionContext& Context)
{
    return Context.MacroUsed;
}

TActionStates ComputeActionStates(const TActionContext& C)
{
    TActionStates result;
    for (const TManagerActionDef& d : Table())
        result.insert(QLatin1String(d.Name), TActionState{});
    result.insert(QLatin1String(SortMenuName), TActionState{});
    result.insert(QLatin1String(ImportMenuName), TActionState{});
    TStates s(result);

    TVekMainFile* main = C.Main;
    TCustomVekData* item = C.Item;
    s.Enable("SaveAct", main && !main->AllFilesReadOnly());
    s.Check("ProtocolAct", C.LinkHandler);
    // Find and replace works on the selection.
    s.Enable("FindRepAct", item != nullptr);
    s.Check("WrapAct", C.Wrap);
    s.Check("CharsAct", C.ShowChars);
    s.Check("GutterAct", C.Gutter);

    auto* itemFile = FileOf(item);
    auto* asFolder = dynamic_cast<TCustomVekFolder*>(item);
    auto* asExtended = dynamic_cast<TExtendedFile*>(item);
    auto* inExtended = item ? dynamic_cast<TExtendedFile*>(item->ParentData()) : nullptr;
    const bool mainNetworkOk = !main || !main->IsNetwork() || main->Connected();

    const auto changeable = [&](bool IgnoreLock) {
        return item && item->CheckCanChange(false, IgnoreLock) && !FileBusyWithItself(itemFile);
    };

    if (item && (asExtended || inExtended)) {
        // An automatic list or an entry in one.
        TExtendedFile* x = asExtended ? asExtended : inExtended;
        s.Enable("ShowInPopupAct", true);
        s.Check("ShowInPopupAct", x->ShowInPopup());
        const bool csv = asFolder && ChildCount(item) >= 1;
        s.Enable("CSVAct", csv);
        s.Show("CSVAct", csv && C.doCSV);
        s.Enable("HTMLExpAct", csv);
        s.Show("HTMLExpAct", csv && C.doCSV);
        s.Enable("TextAddAct", true);
        s.Enable("DelAct", true);
        const bool xMovable = x->CheckCanDelete() && x->CheckCanMove();
        s.Enable("UpAct", xMovable && x->PrevData());
        s.Enable("DownAct", xMovable && x->NextData());
        s.Enable("DuplicateAct", false);
        s.Enable("NewFolderAct", false);
        s.EnableAll(NewItemActions(), false);
        s.Imports(false, C.WordExists);
        s.Enable("ExportAct", true);
        s.Enable(SortMenuName, false);
        s.Enable("FindRepAct", false);
        s.Show("FolderPropsAct", asFolder && (!asExtended || asExtended->HasFile()));
        s.EnableAll(NewFileActions(), true);
        s.EnableAll(OpenFileActions(), false);
        s.HideFileOnly();
    } else if (!item) {
        for (const char* n : {"DelAct", "UpAct", "DownAct", "DuplicateAct", "NewFolderAct", "ExportAct", "TextAddAct"})
            s.Enable(n, false);
        s.EnableAll(NewItemActions(), false);
        s.Imports(false, C.WordExists);
        s.Enable(SortMenuName, false);
        s.Show("FolderPropsAct", false);
        s.HideFileOnly();
        s.EnableAll(NewFileActions(), true);
        s.EnableAll(OpenFileActions(), false);
    } else {
        // Who may do what with the item and its file.
        const bool isMain = item->DataType() == VekDataTypes::MainFile || (main && item == main->MainFile());
        const bool isFile = dynamic_cast<TCustomVekFile*>(item) != nullptr;
        const bool movable = item->CheckCanMove();
        bool filesAllowed = false, deletable = false, configurable = false, local = false, readOnly = true,
             writable = true;
        if (isMain && itemFile) {
            filesAllowed = changeable(false) || itemFile->FileType() == VekFileTypes::Local || itemFile->CanConfig();
            deletable = false;
        } else if (isFile) {
            filesAllowed = itemFile->CheckCanDelete();
            deletable = itemFile->CheckCanDelete();
        } else if (itemFile) {
            TCustomVekFile* mainFile = main ? main->MainFile() : nullptr;
            filesAllowed = itemFile == mainFile ? (changeable(false) || (mainFile && mainFile->FileType() == VekFileTypes::Local))
                                                : itemFile->CheckCanDelete();
            deletable = movable;
        } else {
            deletable = movable;
        }
        if (itemFile) {
            configurable = itemFile->CanConfig();
            local = itemFile->FileType() == VekFileTypes::Local;
            readOnly = itemFile->IsReadOnly();
            writable = itemFile->fCanWrite;
        }
        const bool isSW = item->IsSW();

        s.EnableAll(NewFileActions(), filesAllowed);
        s.EnableAll(OpenFileActions(), filesAllowed);
        s.Enable("SaveAsAct", filesAllowed && local);
        s.Show("SaveAsAct", local);
        s.Enable("PassAct", configurable && !readOnly);
        if (itemFile) {
            const bool localOrFtp =
                itemFile->FileType() == VekFileTypes::Local || itemFile->FileType() == VekFileTypes::FTP;
            s["PassAct"].TextNo = itemFile->PassEnabled() ? 1931 : 1930;
            s["PassAct"].TextArg = itemFile->Description();
            s.Show("PassAct", configurable && localOrFtp && !isSW);
            s.Show("RestoreBackupAct", C.BackupCount >= 1 && localOrFtp);
            s.Enable("RestoreBackupAct", filesAllowed && !readOnly && C.BackupFolderHasFiles);
            const bool server = itemFile->FileType() == VekFileTypes::SQLServer;
            s.Show("BackupAct", server);
            s.Show("RestoreAct", server);
            s.Show("OptimizeAct", server);
        } else {
            for (const char* n : {"RestoreBackupAct", "BackupAct", "RestoreAct", "OptimizeAct"})
                s.Show(n, false);
            s.Enable("RestoreBackupAct", false);
        }
        s.Show("FolderPropsAct", asFolder && (!isFile || static_cast<TCustomVekFile*>(item)->HasFile()));

        const int children = ChildCount(item);
        const int siblings = item->ParentData() ? ChildCount(item->ParentData()) : 0;
        if (!C.ListView) {
            s.Enable("DelAct", deletable);
            s.Enable("UpAct", deletable && item->PrevData());
            s.Enable("DownAct", deletable && item->NextData());
            s.Enable("DuplicateAct", !isFile && item->CheckCanCopy() && changeable(true));
            s.Enable("ActiveAct", asFolder && changeable(false));
            s.Check("ActiveAct", asFolder && asFolder->Active());
            s.Enable("ShowInPopupAct", asFolder && changeable(false) && asFolder->CanTogglePopup());
            s.Check("ShowInPopupAct", asFolder && asFolder->ShowInPopup());
            // A folder (a phrase's own folder) as a toolbar on the desktop.
            TCustomVekFolder* toolFolder = asFolder ? asFolder : item->ParentData();
            s.Enable("PlaceOnDesktopAct", toolFolder && !toolFolder->IsPhraseFile());
            s.Check("PlaceOnDesktopAct", toolFolder && C.HasToolbar && C.HasToolbar(toolFolder));
            if (isFile && readOnly) {
                s.Enable("ActiveAct", false);
                s.Enable("NewFolderAct", false);
                s.EnableAll(NewItemActions(), false);
                s.Imports(false, C.WordExists);
                s.Enable("ExportAct", asFolder && children >= 1 &&
                                          (item->CheckCanCopy() || ((!main || !main->IsNetwork()) && item->CheckCanRead())) &&
                                          mainNetworkOk && !isSW);
                s.Enable(SortMenuName, false);
            } else {
                const bool canNew = !asExtended && changeable(true);
                s.Enable("NewFolderAct", canNew);
                s.EnableAll(NewItemActions(), canNew);
                if (asFolder)
                    s.Enable("NewSepAct", canNew && children >= 1);
                s.Imports(canNew && !isSW, C.WordExists);
                s.Enable("ExportAct", asFolder && children >= 1 && mainNetworkOk && !isSW);
                s.Enable(SortMenuName, item->CheckCanSort() && changeable(true) &&
                                           ((asFolder && children >= 2) || siblings >= 2));
            }
            const bool csv = result.value(QStringLiteral("ExportAct")).Enabled && asFolder && asFolder->CanExport();
            s.Enable("CSVAct", csv);
            s.Show("CSVAct", csv);
            s.Enable("HTMLExpAct", csv);
            s.Show("HTMLExpAct", csv);
            for (const char* n : {"NewDocPhraseAct", "NewBmpPhraseAct", "NewHTMLPhraseAct", "NewVarAct", "NewSepAct",
                                  "CutNodeAct", "CopyNodeAct", "PasteNodeAct"})
                s.Show(n, !isSW);
            s.Show("DelAct", !isMain);
            s.Show("DuplicateAct", !isMain);
            for (const char* n : {"CancelAct", "CutNodeAct", "CopyNodeAct", "PasteNodeAct", "DuplicateAct"})
                if (!writable)
                    s.Show(n, false);
            // Sorting writes the item's file.
            if (!writable)
                s.Enable(SortMenuName, false);
            // The tree clipboard.
            const bool canChange = item->CheckCanChange(false, false);
            s.Enable("CutNodeAct", !isFile && canChange && mainNetworkOk);
            s.Enable("CopyNodeAct", !isFile && mainNetworkOk);
            s.Enable("PasteNodeAct", canChange && C.ClipboardHasItems);
        } else {
            s.Enable("ShowInPopupAct", asFolder && changeable(false) && asFolder->CanTogglePopup());
            s.Check("ShowInPopupAct", asFolder && asFolder->ShowInPopup());
            s.Enable("DelAct", deletable);
            s.Enable("ActiveAct", asFolder && changeable(false));
            s.Check("ActiveAct", asFolder && asFolder->Active());
            s.Enable("TextAddAct", asFolder && changeable(false));
            for (const char* n : {"UpAct", "DownAct", "DuplicateAct", "NewFolderAct", "ExportAct"})
                s.Enable(n, false);
            s.EnableAll(NewItemActions(), false);
            s.Imports(false, C.WordExists);
            s.Enable(SortMenuName, false);
        }
    }
    // Macro commands act on the phrase being edited.
    const bool phrase = dynamic_cast<TVekPhrase*>(item) != nullptr;
    for (const char* n : {"MacroDateAct", "MacroTimeAct", "MacroClbCopyAct", "MacroClbInsertAct", "MacroClbAct"})
        s.Enable(n, phrase);
    s.Enable("SortAscAct", result.value(QLatin1String(SortMenuName)).Enabled);
    s.Enable("SortDescAct", result.value(QLatin1String(SortMenuName)).Enabled);

    // The Snipwright export writes what the phrase-file export would; it shows in the
    // hidden-options mode or with its switch.
    s.Enable("SnipwrightExportAct", result.value(QStringLiteral("ExportAct")).Enabled);
    s.Show("SnipwrightExportAct", C.SnipwrightExport);
    // The file commands run only where the program installed them.
    if (!C.FileCommands)
        for (const char* n : {"NewLocalFileAct", "OpenLocalFileAct", "SaveAct", "SaveAsAct", "CancelAct", "PassAct",
                              "NewNetworkFileAct", "OpenNetworkFileAct", "RestoreBackupAct", "NewURLFileAct", "NewFTPFileAct", "NewSQLFileAct", "OpenURLFileAct",
                              "OpenFTPFileAct", "OpenSQLFileAct", "BackupAct", "RestoreAct", "OptimizeAct"})
            s.Enable(n, false);
    // The editors' view and format commands.
    s.Check("SynAct", C.Syntax);
    const bool snippet = C.Editor == TShownEditor::Snippet && C.SnippetSupported;
    // The font steps size the plain-text snippet editor, where the "Font" entries show.
    for (const char* n : {"FontBiggerAct", "FontSmallerAct", "FontDefaultAct"})
        s.Enable(n, snippet && C.SnippetView == 0);
    s.Enable("PlainAct", snippet && C.EditorWritable && C.SnippetView != 0);
    s.Enable("RTFAct", snippet && C.EditorWritable && C.SnippetView != 1);
    s.Enable("EditMacroAct", C.Editor != TShownEditor::None && C.EditorWritable && C.MacroAtCaret);
    // Rights belong to folders: a folder, or several items, that may be changed.
    const bool rights = item && !dynamic_cast<TExtendedFile*>(item) && !inExtended &&
                        (asFolder || C.SelectedCount >= 2) && item->CheckCanChange(false, false) && !item->IsSW();
    for (const char* n : {"PrivateAllAct", "PrivateGroupAct", "PrivateMeAct"})
        s.Enable(n, rights);
    // Debug runs test the permissions of the focused folder.
    for (const char* n : {CanReadItemName, CanWriteItemName}) {
        s.Show(n, C.DebugMode);
        s.Enable(n, asFolder != nullptr);
    }
    // Commands that come later never look available.
    for (const TManagerActionDef& d : Table())
        if (d.PendingText != 0)
            result[QLatin1String(d.Name)].Enabled = false;
    return result;
}
