#include "macros/ui/MacroInsertDialog.h"

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "macros/MacroDialogText.h"
#include "macros/ui/MacroDlgWidgets.h"
#include "macros/ui/MacroMenuWidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

QHash<int, TMacroDialogFactory>& Factories()
{
    static QHash<int, TMacroDialogFactory> f;
    return f;
}

TMacroDialogRunner& Runner()
{
    static TMacroDialogRunner r;
    return r;
}

// Kinds offered by the context menus of dialog fields: no actions, keys or loops.
constexpr TVekMacroTypes kFieldKinds{TVekMacroType::mtUnknown, TVekMacroType::mtFunction, TVekMacroType::mtInsert,
                                     TVekMacroType::mtInline, TVekMacroType::mtFormElement};

struct TRowCaption {
    int Row;
    int TextId;
    const char* Help;
};

// Captions and help keywords the driver gives the dialogs that serve several rows.
constexpr TRowCaption kRowCaptions[] = {
    {9, 1144, "setcln"},   {25, 1526, nullptr},  {29, 1450, nullptr}, {31, 1455, nullptr}, {32, 1460, nullptr},
    {33, 1465, nullptr},   {36, 1470, nullptr},  {37, 1475, nullptr}, {38, 1480, nullptr}, {39, 1485, nullptr},
    {71, 1527, "parse"},   {85, 1886, nullptr},  {86, 1887, nullptr}};

} // namespace

TMacroInsertDialog::TMacroInsertDialog(QWidget* Parent) : QDialog(Parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* outer = new QVBoxLayout(this);
    const int m = Scaled(12);
    outer->setContentsMargins(m, m, m, m);
    outer->setSpacing(0);
    TipLbl = new QLabel(this);
    TipLbl->setObjectName(QStringLiteral("TipLbl"));
    TipLbl->setWordWrap(true);
    TipLbl->hide();
    outer->addWidget(TipLbl);
    fBody = new QVBoxLayout;
    fBody->setSpacing(0);
    outer->addLayout(fBody, 1);
    outer->addSpacing(Scaled(12));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Scaled(6));
    buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    SetTag(OKBtn, 813);
    SetTag(CancelBtn, 814);
    SetTag(HelpBtn, 816);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    outer->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // No help files ship with the program: the button shows the command's syntax.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, windowTitle(), fSyntax.isEmpty() ? HelpKeyword : fSyntax);
    });
}

void TMacroInsertDialog::SetForm(const char* Name, int Tag, const char* Caption, const char* Help)
{
    setObjectName(QLatin1String(Name));
    setWindowTitle(QString::fromUtf8(Caption));
    SetTag(this, Tag);
    HelpKeyword = QLatin1String(Help);
}

void TMacroInsertDialog::SetFormat(const QString& Value)
{
    fSyntax = Value;
}

void TMacroInsertDialog::Prepare()
{
    if (fPrepared)
        return;
    fPrepared = true;
    OnShowPrepare();
}

void TMacroInsertDialog::showEvent(QShowEvent* Event)
{
    Prepare();
    QDialog::showEvent(Event);
}

int TMacroInsertDialog::Scaled(int Pixels) const
{
    const qreal dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    return qRound(Pixels * dpi / 96.0);
}

void TMacroInsertDialog::SetTag(QObject* Object, int Tag)
{
    Object->setProperty("tag", Tag);
}

QLabel* TMacroInsertDialog::MakeLabel(int Tag, const char* English)
{
    auto* l = new QLabel(QString::fromUtf8(English), this);
    SetTag(l, Tag);
    return l;
}

void TMacroInsertDialog::AddLabeled(QLabel* Label, QWidget* Field, int Stretch)
{
    if (fBody->count() > 0)
        fBody->addSpacing(Scaled(12));
    if (Label) {
        Label->setBuddy(Field);
        fBody->addWidget(Label);
        fBody->addSpacing(Scaled(6));
    }
    fBody->addWidget(Field, Stretch);
}

void TMacroInsertDialog::AddTimeoutRow(QWidget* Edit, int Spacing)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(Scaled(6));
    row->addWidget(Named(MakeLabel(1872, "Timeout (0 - no timeout):"), "toLbl1"));
    row->addWidget(Edit);
    row->addWidget(Named(MakeLabel(1271, "ms"), "toLbl2"));
    row->addStretch(1);
    fBody->addSpacing(Scaled(Spacing));
    fBody->addLayout(row);
}

void TMacroInsertDialog::AddRows(std::initializer_list<std::pair<QWidget*, QWidget*>> Rows)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Scaled(6));
    grid->setVerticalSpacing(Scaled(6));
    int row = 0;
    for (const auto& [caption, field] : Rows) {
        if (caption)
            grid->addWidget(caption, row, 0);
        grid->addWidget(field, row++, 1);
        if (auto* label = qobject_cast<QLabel*>(caption))
            label->setBuddy(field);
    }
    grid->setColumnStretch(1, 1);
    if (fBody->count() > 0)
        fBody->addSpacing(Scaled(12));
    fBody->addLayout(grid);
}

void TMacroInsertDialog::SetTip(int Tag, const char* English)
{
    TipLbl->setText(QString::fromUtf8(English));
    SetTag(TipLbl, Tag);
    TipLbl->show();
    static_cast<QVBoxLayout*>(layout())->insertSpacing(1, Scaled(18));
}

QString TMacroInsertDialog::FieldOut(const QString& Value) const
{
    return EscapeMacroValue(Value, OptionNames);
}

QString TMacroInsertDialog::FieldIn(const QString& Value)
{
    return UnescapeMacroValue(Value);
}

void TMacroInsertDialog::AttachMacroMenu(QWidget* Field)
{
    QWidget* target = Field;
    if (auto* combo = qobject_cast<QComboBox*>(Field); combo && combo->lineEdit())
        target = combo->lineEdit();
    QWidget* menuOwner = target;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
        menuOwner = memo;
    menuOwner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(menuOwner, &QWidget::customContextMenuRequested, this, [this, target](const QPoint& Pos) {
        QPoint global;
        if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
            global = memo->viewport()->mapToGlobal(Pos);
        else
            global = target->mapToGlobal(Pos);
        // The field's own editing menu never shows, also when nothing is chosen.
        const QString command = MacroPopup().GetMacroString(global, kFieldKinds, this);
        if (command.isEmpty())
            return;
        InsertIntoField(target, command);
    });
}

void RegisterMacroInsertDialog(int Row, TMacroDialogFactory Factory)
{
    Factories().insert(Row, std::move(Factory));
}

bool HasMacroInsertDialog(int Row)
{
    return Factories().contains(Row);
}

void SetMacroDialogRunner(TMacroDialogRunner R)
{
    Runner() = std::move(R);
}

QSize& MacroConditionDialogSize()
{
    static QSize size;
    return size;
}

QString RunMacroInsertDialog(int Index, const QString& OldArguments, QWidget* Parent)
{
    const TMacroCommandRec* row = MacroCommandRow(Index);
    if (!row)
        return QString();
    const QString keyword = row->Keyword;
    const auto factory = Factories().value(Index);
    // A key or mouse-button row is nothing without its dialog.
    if (!factory && keyword.isEmpty())
        return QString();
    QString result = QStringLiteral("{#") + keyword;
    if (factory) {
        std::unique_ptr<TMacroInsertDialog> dlg(factory(Parent ? Parent : QApplication::activeWindow()));
        FTLanguage().Translate(dlg.get());
        for (const TRowCaption& c : kRowCaptions) {
            if (c.Row != Index)
                continue;
            dlg->setWindowTitle(TFTLanguage::RemoveAccelerators(FTLanguage().GetCaption(c.TextId, keyword)));
            if (c.Help)
                dlg->HelpKeyword = QString::fromLatin1(c.Help);
        }
        if (Index == 51 && MacroConditionDialogSize().isValid())
            dlg->resize(MacroConditionDialogSize());
        dlg->SetFormat(row->Syntax);
        dlg->SetParameters(OldArguments);
        dlg->Prepare();
        const QString unchanged = dlg->GetParameters();
        const int answer = Runner() ? Runner()(*dlg, Index) : dlg->exec();
        if (answer != QDialog::Accepted)
            return QString();
        QString arguments = dlg->GetParameters();
        if (!OldArguments.isEmpty() && arguments == unchanged)
            arguments = OldArguments;
        // A key or mouse command without its key is no command.
        if (keyword.isEmpty() && arguments.isEmpty())
            return QString();
        if (!keyword.isEmpty())
            result += u' ';
        result += arguments;
        if (Index == 51)
            MacroConditionDialogSize() = dlg->size();
    }
    return result + u'}';
}
