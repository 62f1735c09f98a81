#include "macros/ui/MacroDlgKeys.h"

#include "macros/MacroDialogText.h"
#include "macros/MacroOptions.h"
#include "macros/ui/MacroDlgWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr TMacroModifier kModifiers[MacroModifierCount] = {
    {"Ctrl", "CTRL %s", 0},
    {"Shift", "SHIFT %s", 0},
    {"Alt", "ALT %s", 0},
    {"Win", "LWIN %s", 0},
    {"Ctrl+Alt", "CTRL {#ALT %s}", 1},
    {"Ctrl+Shift", "CTRL {#SHIFT %s}", 1},
    {"Ctrl+Win", "CTRL {#LWIN %s}", 1},
    {"Alt+Shift", "ALT {#SHIFT %s}", 1},
    {"Alt+Win", "ALT {#LWIN %s}", 1},
    {"Win+Shift", "LWIN {#SHIFT %s}", 1},
    {"Ctrl+Alt+Shift", "CTRL {#ALT {#SHIFT %s}}", 2},
    {"Ctrl+Alt+Win", "CTRL {#ALT {#LWIN %s}}", 2},
    {"Ctrl+Shift+Win", "CTRL {#SHIFT {#LWIN %s}}", 2},
};

// Written key names; the last three are read only (the box has no such items).
const char* const kKeyNames[] = {"F1",    "F2",   "F3",    "F4",    "F5",    "F6",      "F7",    "F8",   "F9",
                                 "F10",   "F11",  "F12",   "F13",   "F14",   "F15",     "F16",   "INS",  "HOME",
                                 "END",   "PGDN", "PGUP",  "BKSP",  "TAB",   "BREAK",   "DEL",   "LEFT", "RIGHT",
                                 "UP",    "DOWN", "ENTER", "ESC",   "STANDBY", "PRTSC", "SPACE", "LMB",  "MMB",
                                 "RMB"};
constexpr int kBoxKeys = 34;
const char* const kKeyCaptions[kBoxKeys] = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",     "F8",        "F9",       "F10",      "F11",  "F12",
    "F13", "F14", "F15", "F16", "Insert", "Home", "End", "PageDown", "PageUp", "Backspace", "Tab", "Break",
    "Del", "Left", "Right", "Up", "Down", "Enter", "Esc", "Standby", "PrintScreen", "Space"};
const char* const kButtonNames[] = {"LEFTMOUSEBUTTON", "MIDDLEMOUSEBUTTON", "RIGHTMOUSEBUTTON"};

QComboBox* MakeModifierBox(QWidget* Parent)
{
    QStringList items;
    for (const TMacroModifier& m : kModifiers)
        items << QString::fromLatin1(m.Caption);
    QComboBox* box = MakeList(Parent, "ModCombo", 1570, items);
    box->setMaxVisibleItems(MacroModifierCount);
    box->setCurrentIndex(-1);
    return box;
}

QString Prefix(int Item, bool WithBlank)
{
    const QString pattern = QString::fromLatin1(kModifiers[Item].Pattern);
    return pattern.left(pattern.indexOf(QLatin1String(" %s")) + (WithBlank ? 1 : 0));
}

// The pattern of the modifier filled with Inner, or without " %s" when it is empty.
QString Fill(int Item, const QString& Inner)
{
    QString pattern = QString::fromLatin1(kModifiers[Item].Pattern);
    if (Inner.isEmpty())
        return pattern.remove(QLatin1String(" %s"));
    return pattern.replace(QLatin1String("%s"), Inner);
}

QString CountSuffix(const QSpinBox* Count)
{
    return Count->value() >= 2 ? QStringLiteral(" -count ") + QString::number(Count->value()) : QString();
}

// Strips a leading modifier prefix (the longest combinations are tried first) and the
// inner braces it closes; answers the modifier item or -1.
int ReadModifier(QString& Text, bool WithBlank)
{
    int found = -1;
    for (int i = MacroModifierCount - 1; i >= 0; --i) {
        const QString prefix = Prefix(i, WithBlank);
        if (!Text.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        found = i;
        Text.remove(0, prefix.size());
        const int braces = kModifiers[i].InnerBraces;
        if (braces > 0 && Text.size() > braces)
            Text.remove(Text.size() - 1 - braces, braces);
        while (!Text.isEmpty() && Text.at(0).unicode() <= 32)
            Text.remove(0, 1);
    }
    return found;
}

} // namespace

// ---- keys -----------------------------------------------------------------------

TSimKeyForm::TSimKeyForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TSimKeyForm", 1260, "Simulate Keystrokes", "key");
    OptionNames = {QStringLiteral("-chars"), QStringLiteral("-count")};
    ModCombo = MakeModifierBox(this);
    QStringList keys{QString()};
    for (const char* k : kKeyCaptions)
        keys << QString::fromLatin1(k);
    KeysCombo = MakeList(this, "KeysCombo", 0, keys);
    KeysCombo->setCurrentIndex(0);
    CharsEdit = Named(new QLineEdit(this), "CharsEdit");
    CountEdit = MakeNumber(this, "CountEdit", 1, std::numeric_limits<int>::max(), 1);
    AddRows({{Named(MakeLabel(1261, "Modifiers:"), "Label1"), ModCombo},
             {Named(MakeLabel(1262, "Function keys:"), "Label4"), KeysCombo},
             {Named(MakeLabel(1263, "Chars:"), "Label2"), CharsEdit},
             {Named(MakeLabel(1264, "Count:"), "Label3"), CountEdit}});
    connect(KeysCombo, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    connect(CharsEdit, &QLineEdit::textChanged, this, [this] { UpdateEnabling(); });
}

void TSimKeyForm::UpdateEnabling()
{
    // Keys and characters exclude each other.
    KeysCombo->setEnabled(CharsEdit->text().isEmpty());
    CharsEdit->setEnabled(KeysCombo->currentIndex() <= 0);
}

QString TSimKeyForm::GetParameters()
{
    const int key = KeysCombo->isEnabled() ? KeysCombo->currentIndex() : 0;
    const QString keyName = key >= 1 ? QString::fromLatin1(kKeyNames[key - 1]) : QString();
    const int modifier = ModCombo->currentIndex();
    if (modifier < 0)
        return keyName.isEmpty() ? QString() : keyName + CountSuffix(CountEdit);
    QString inner;
    if (!keyName.isEmpty())
        inner = QStringLiteral("{#") + keyName + CountSuffix(CountEdit) + u'}';
    else if (CharsEdit->isEnabled() && !CharsEdit->text().isEmpty())
        inner = QStringLiteral("-chars ") + FieldOut(CharsEdit->text()) + CountSuffix(CountEdit);
    return Fill(modifier, inner);
}

void TSimKeyForm::SetParameters(const QString& Value)
{
    QString t = Value;
    const int modifier = ReadModifier(t, false);
    ModCombo->setCurrentIndex(modifier);
    const int opener = modifier >= 0 && t.startsWith(QLatin1String("{#")) ? 2 : 0;
    for (int i = int(std::size(kKeyNames)) - 1; i >= 0; --i) {
        const QString name = QString::fromLatin1(kKeyNames[i]);
        if (!MatchesAtNoCase(t, opener, name))
            continue;
        KeysCombo->setCurrentIndex(i < kBoxKeys ? i + 1 : 0);
        t.remove(0, opener + name.size());
        if (modifier >= 0 && !t.isEmpty())
            t.chop(1);
        break;
    }
    // The blank before an option is the one written between the two.
    ScanDialogOptions(t, {QStringLiteral("-chars "), QStringLiteral("-count ")}, {.CutBlankBefore = true, .Trim = false},
                      [this](int Index, const QString& V) {
                          if (Index == 0)
                              CharsEdit->setText(FieldIn(V));
                          else
                              CountEdit->setValue(DialogNumber(V, 1));
                          return true;
                      });
    UpdateEnabling();
}

// ---- mouse buttons --------------------------------------------------------------

TSimMouseForm::TSimMouseForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TSimMouseForm", 1202, "Mouse Click", "mouse");
    OptionNames = {QStringLiteral("-count")};
    ModCombo = MakeModifierBox(this);
    KeysCombo = MakeList(this, "KeysCombo", 1835,
                         {QStringLiteral("Left Mouse Button"), QStringLiteral("Middle Mouse Button"),
                          QStringLiteral("Right Mouse Button")});
    KeysCombo->setCurrentIndex(0);
    CountEdit = MakeNumber(this, "CountEdit", 1, std::numeric_limits<int>::max(), 1);
    AddRows({{Named(MakeLabel(1261, "Modifiers:"), "Label1"), ModCombo},
             {Named(MakeLabel(1203, "Buttons:"), "Label4"), KeysCombo},
             {Named(MakeLabel(1264, "Count:"), "Label3"), CountEdit}});
}

QString TSimMouseForm::GetParameters()
{
    const QString button = QString::fromLatin1(kButtonNames[std::clamp(KeysCombo->currentIndex(), 0, 2)]) +
                           CountSuffix(CountEdit);
    const int modifier = ModCombo->currentIndex();
    return modifier < 0 ? button : Fill(modifier, QStringLiteral("{#") + button + u'}');
}

void TSimMouseForm::SetParameters(const QString& Value)
{
    QString t = Value;
    const int modifier = ReadModifier(t, true);
    ModCombo->setCurrentIndex(modifier);
    const int opener = modifier >= 0 && t.startsWith(QLatin1String("{#")) ? 2 : 0;
    for (int i = 2; i >= 0; --i) {
        const QString name = QString::fromLatin1(kButtonNames[i]);
        if (!MatchesAtNoCase(t, opener, name))
            continue;
        KeysCombo->setCurrentIndex(i);
        t.remove(0, opener + name.size());
        if (modifier >= 0 && !t.isEmpty())
            t.chop(1);
        break;
    }
    ScanDialogOptions(t, {QStringLiteral("-count")}, {}, [this](int, const QString& V) {
        CountEdit->setValue(DialogNumber(V, 1));
        return true;
    });
}

// ---- mouse position -------------------------------------------------------------

TMousePosForm::TMousePosForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMousePosForm", 1680, "Mouse Position", "mousepos");
    XEdit = MakeNumber(this, "XEdit", -65534, 65535, 0);
    YEdit = MakeNumber(this, "YEdit", -65534, 65535, 0);
    RelCheck = Named(new QCheckBox(QStringLiteral("Relative"), this), "RelCheck");
    SetTag(RelCheck, 1683);
    AddRows({{Named(MakeLabel(1681, "X:"), "TntLabel1"), XEdit},
             {Named(MakeLabel(1682, "Y:"), "TntLabel2"), YEdit},
             {nullptr, RelCheck}});
}

QString TMousePosForm::GetParameters()
{
    return QStringLiteral("-x %1 -y %2").arg(XEdit->value()).arg(YEdit->value()) +
           (RelCheck->isChecked() ? QStringLiteral(" -rel") : QString());
}

void TMousePosForm::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-x"), QStringLiteral("-y"), QStringLiteral("-rel")}, {},
                      [this](int Index, const QString& V) {
                          if (Index == 2)
                              RelCheck->setChecked(true);
                          else
                              (Index == 0 ? XEdit : YEdit)->setValue(DialogNumber(V, 0));
                          return true;
                      });
}

// ---- clipboard ------------------------------------------------------------------

TClipboardForm::TClipboardForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TClipboardForm", 1300, "Clipboard", "clipboard");
    auto* group = Named(new QGroupBox(QStringLiteral("Actions"), this), "ActGroup");
    SetTag(group, 1301);
    CopyRd = Named(new QRadioButton(QStringLiteral("Copy"), group), "CopyRd");
    PasteRd = Named(new QRadioButton(QStringLiteral("Paste"), group), "PasteRd");
    auto* v = new QVBoxLayout(group);
    v->addWidget(CopyRd);
    v->addWidget(PasteRd);
    PasteRd->setChecked(true);
    AddLabeled(nullptr, group);
}

QString TClipboardForm::GetParameters()
{
    return CopyRd->isChecked() ? QStringLiteral("-copy") : QStringLiteral("-paste");
}

void TClipboardForm::SetParameters(const QString& Value)
{
    // The command copies only for "-copy" as written: any other spelling pastes.
    (TrimDialogValue(Value) == u"-copy" ? CopyRd : PasteRd)->setChecked(true);
}

// ---- paste options --------------------------------------------------------------

TPasteOptsForm::TPasteOptsForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TPasteOptsForm", 1320, "Paste Options", "pasteoptions");
    SetTip(1326, "Sets how the rest of the phrase is written into the target.");
    TipLbl->setMaximumHeight(Scaled(130));
    auto* group = Named(new QGroupBox(QStringLiteral("Paste method"), this), "ActGroup");
    SetTag(group, 1321);
    AutoRd = Named(new QRadioButton(QStringLiteral("Automatic"), group), "AutoRd");
    KbkRd = Named(new QRadioButton(QStringLiteral("Key-by-Key"), group), "KbkRd");
    ClipboardRd = Named(new QRadioButton(QStringLiteral("Clipboard"), group), "ClipboardRd");
    auto* v = new QVBoxLayout(group);
    for (QRadioButton* r : {AutoRd, KbkRd, ClipboardRd})
        v->addWidget(r);
    AutoRd->setChecked(true);
    AddLabeled(nullptr, group);
    DelayEdit = MakeNumber(this, "DelayEdit", 0, 500, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(Scaled(6));
    row->addWidget(Named(MakeLabel(1325, "Key delay:"), "DelayLbl"));
    row->addWidget(DelayEdit);
    row->addWidget(MakeLabel(1271, "ms"));
    row->addStretch(1);
    Body()->addSpacing(Scaled(12));
    Body()->addLayout(row);
}

QString TPasteOptsForm::GetParameters()
{
    QString t;
    if (DelayEdit->value() > 0)
        t = QStringLiteral("-pastespeed ") + QString::number(DelayEdit->value());
    const QString method = KbkRd->isChecked() ? QStringLiteral("-method kbk")
                           : ClipboardRd->isChecked() ? QStringLiteral("-method cb")
                                                      : QString();
    if (!method.isEmpty())
        t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + method;
    return t;
}

void TPasteOptsForm::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-pastespeed"), QStringLiteral("-method")}, {},
                      [this](int Index, const QString& V) {
                          if (Index == 0)
                              DelayEdit->setValue(DialogNumber(V, 0));
                          else if (V.compare(u"kbk", Qt::CaseInsensitive) == 0)
                              KbkRd->setChecked(true);
                          else if (V.compare(u"cb", Qt::CaseInsensitive) == 0)
                              ClipboardRd->setChecked(true);
                          return true;
                      });
}

// ---- pause ----------------------------------------------------------------------

TSleepForm::TSleepForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TSleepForm", 1270, "Sleep", "sleep");
    ValueEdit = MakeNumber(this, "ValueEdit", 1, 10000, 3000);
    auto* row = new QHBoxLayout;
    row->setSpacing(Scaled(6));
    row->addWidget(Named(MakeLabel(1272, "Delay:"), "Label2"));
    row->addWidget(ValueEdit, 1);
    row->addWidget(Named(MakeLabel(1271, "ms"), "msLbl"));
    Body()->addLayout(row);
}

QString TSleepForm::GetParameters()
{
    return QString::number(ValueEdit->value());
}

void TSleepForm::SetParameters(const QString& Value)
{
    if (!Value.isEmpty())
        ValueEdit->setValue(DialogNumber(Value, 3000));
}
