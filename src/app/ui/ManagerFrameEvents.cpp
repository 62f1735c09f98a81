// The manager window's side of the editor frames: an option changed while several
// items (or a folder) are selected goes to all of them, a text field that gets the
// focus narrows the selection to the item being edited, and leaving the description
// or the hotkey field runs what those edits need afterwards.

#include "app/SelectionEdits.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/VisualHotkeyEdit.h"
#include "app/ui/frames/EditorFrames.h"
#include "core/FTLanguage.h"
#include "core/VekDialogs.h"
#include "input/MainWnd.h"
#include "model/VekData.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

namespace {

// The control's own name, or that of the composite control it belongs to.
bool NamedAs(const QObject* Control, std::initializer_list<const char*> Names)
{
    for (const QObject* o = Control; o; o = o->parent()) {
        for (const char* n : Names)
            if (o->objectName() == QLatin1String(n))
                return true;
        if (o->inherits("TVekFrame"))
            break;
    }
    return false;
}

// A check box that the user's refusal puts back.
void PutBack(QObject* Sender)
{
    auto* box = qobject_cast<QCheckBox*>(Sender);
    if (!box)
        return;
    const QSignalBlocker block(box);
    if (box->isTristate())
        box->setCheckState(Qt::PartiallyChecked);
    else
        box->setChecked(!box->isChecked());
}

void EndGrayed(QObject* Sender)
{
    if (auto* box = qobject_cast<QCheckBox*>(Sender))
        box->setTristate(false);
}

} // namespace

TSelectionScope TManagerWindow::SelectionScope() const
{
    return TSelectionScope{SelectedItems(), LastSelected};
}

void TManagerWindow::InstallFrameEvents()
{
    TVekFrameEvents e;
    e.OnCtrlEnter = [this](QObject* Sender) { FrameCtrlEnter(Sender); };
    e.OnCtrlExit = [this](QObject* Sender) { FrameCtrlExit(Sender); };
    e.OnCheckBoxChange = [this](QObject* Sender, bool& CanReset) {
        const TSelectionScope scope = SelectionScope();
        auto* box = qobject_cast<QCheckBox*>(Sender);
        if (!box || !SelectionEditApplies(TSelectionEdit::CheckBox, scope))
            return;
        CanReset = ApplySelectionCheckBox(scope, Sender->objectName(), box->isChecked());
        if (!CanReset)
            PutBack(Sender);
        EndGrayed(Sender);
    };
    e.OnComboBoxChange = [this](QObject* Sender, bool& CanReset) {
        const TSelectionScope scope = SelectionScope();
        auto* combo = qobject_cast<QComboBox*>(Sender);
        if (!combo || !SelectionEditApplies(TSelectionEdit::Combo, scope))
            return;
        CanReset = ApplySelectionCombo(scope, Sender->objectName(), combo->currentIndex(), GenerateAutotexts);
    };
    e.OnCustomCharsChange = [this](QObject* Sender, const QString& NewChars, bool& CanReset) {
        const TSelectionScope scope = SelectionScope();
        if (!Sender || !SelectionEditApplies(TSelectionEdit::CustomChars, scope))
            return;
        CanReset = ApplySelectionCustomChars(scope, Sender->objectName(), NewChars);
    };
    e.OnAppsChange = [this](QObject* Sender, const QString& Allowed, const QString& Declined, bool& CanReset) {
        const TSelectionScope scope = SelectionScope();
        if (!SelectionEditApplies(TSelectionEdit::Apps, scope))
            return;
        auto* box = qobject_cast<QCheckBox*>(Sender);
        CanReset = ApplySelectionApps(scope, box ? box->isChecked() : true, Allowed, Declined);
        EndGrayed(Sender);
    };
    e.OnTimingChanged = [this](QObject* Sender, int Interval, TTimingType Type, bool& CanReset) {
        const TSelectionScope scope = SelectionScope();
        if (!SelectionEditApplies(TSelectionEdit::Timing, scope))
            return;
        auto* box = qobject_cast<QCheckBox*>(Sender);
        CanReset = ApplySelectionTiming(scope, box ? box->isChecked() : true, Interval, Type);
        if (!CanReset)
            PutBack(Sender);
        EndGrayed(Sender);
    };
    e.OnClearChanged = [this](TCustomVekData*) { RefreshControls(); };
    e.OnBatchCommand = [this](const QString& Name) {
        try {
            fItemCommands->RunBatchCommand(Name);
        } catch (const std::exception& ex) {
            if (fW)
                fW->DoLog(QString::fromUtf8(ex.what()) + QStringLiteral("\r\nErrorCode: #20"), 8);
        }
    };
    Frames()->SetEvents(e);
}

void TManagerWindow::FrameCtrlEnter(QObject* Sender)
{
    // Typing edits the one item shown: the rest of the selection is let go.
    if (NamedAs(Sender, {"DescEdit", "AbbrevEdit", "RegExMemo", "ShortEdit", "Memo", "RichMemo", "HTMLMemo",
                         "OleContainer", "ValueEdit", "IncEdit", "InfoMemo"})) {
        QTreeView* tree = VisibleTree();
        const QModelIndex current = tree->currentIndex();
        if (current.isValid() && tree->selectionModel()->selectedRows().size() > 1) {
            tree->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            LastSelCount = 1;
        }
    }
    // The keys pressed in the hotkey field are the field's, not the actions'.
    if (NamedAs(Sender, {"ShortEdit"}))
        EnableActionHotkeys(false);
}

void TManagerWindow::FrameCtrlExit(QObject* Sender)
{
    TCustomVekData* item = LastSelected;
    if (NamedAs(Sender, {"DescEdit"}) && item && item->DataType() == VekDataTypes::Phrase) {
        // A phrase described by hyphens becomes a separator, by a number maybe a variable.
        auto* edit = qobject_cast<QLineEdit*>(Sender);
        const QString text = edit ? edit->text() : item->Description();
        QPointer<TManagerWindow> self(this);
        QTimer::singleShot(0, this, [self, item, text] {
            if (self)
                self->AfterRename(item, text);
        });
    }
    if (NamedAs(Sender, {"ShortEdit"})) {
        EnableActionHotkeys(true);
        TVisualHotkeyEdit* field = nullptr;
        for (QObject* o = Sender; o && !field; o = o->parent())
            field = qobject_cast<TVisualHotkeyEdit*>(o);
        if (field && field->IsBadHotkey()) {
            QPointer<TVisualHotkeyEdit> edit(field);
            QTimer::singleShot(0, this, [edit] {
                if (!edit)
                    return;
                // A hotkey another program holds stays only when the user says so.
                if (edit->Hotkey() == 0 ||
                    ShowMessageBox(FTLanguage().TranslateStr(829), FTLanguage().TranslateStr(840),
                                   mbYesNo | mbDefButton2) != mrYes)
                    edit->SetHotkey(0);
            });
        }
    }
}

void TManagerWindow::EnableActionHotkeys(bool Enable)
{
    if (!Enable) {
        if (!fSavedShortcuts.isEmpty())
            return;
        for (QAction* a : fActions)
            if (!a->shortcut().isEmpty()) {
                fSavedShortcuts.insert(a, a->shortcut());
                a->setShortcut(QKeySequence());
            }
        return;
    }
    for (auto it = fSavedShortcuts.begin(); it != fSavedShortcuts.end(); ++it)
        it.key()->setShortcut(it.value());
    fSavedShortcuts.clear();
}
