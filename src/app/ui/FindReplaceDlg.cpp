#include "app/ui/FindReplaceDlg.h"

#include "app/ui/DialogText.h"
#include "app/ui/frames/VekFrame.h"
#include "core/FTLanguage.h"
#include "model/VekData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using dialog_text::Tagged;

using dialog_text::Text;

} // namespace

TFindReplaceDlg::TFindReplaceDlg(TFindReplace& Engine, QWidget* Parent) : QDialog(Parent), fEngine(Engine)
{
    Tagged(this, 3922, "FindRepDlg");
    setWindowTitle(QStringLiteral("Find and Replace"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FindEdit = Tagged(new QLineEdit(this), 0, "FindEdit");
    ReplaceEdit = Tagged(new QLineEdit(this), 0, "ReplaceEdit");
    FieldCombo = Tagged(new QComboBox(this), 0, "FieldCombo");
    FieldCombo->addItems({Text(3926, "Descriptions"), Text(3927, "Phrase texts"), Text(3928, "Abbreviations")});
    FieldCombo->setCurrentIndex(1);
    CaseCheck = Tagged(new QCheckBox(QStringLiteral("Match &case"), this), 3929, "CaseCheck");
    WordCheck = Tagged(new QCheckBox(QStringLiteral("&Whole words only"), this), 3930, "WordCheck");
    auto button = [this](const char* Text, int Number, const char* Name) {
        auto* b = Tagged(new QPushButton(QString::fromUtf8(Text), this), Number, Name);
        b->setAutoDefault(false);
        return b;
    };
    FindNextBtn = button("&Find Next", 3931, "FindNextBtn");
    FindNextBtn->setDefault(true);
    ReplaceBtn = button("&Replace", 3932, "ReplaceBtn");
    ReplaceAllBtn = button("Replace &All", 3933, "ReplaceAllBtn");
    CloseBtn = button("Close", 3934, "CloseBtn");
    StatusLbl = Tagged(new QLabel(this), 0, "StatusLbl");
    StatusLbl->setTextFormat(Qt::PlainText);
    StatusLbl->setWordWrap(true);

    auto* form = new QFormLayout;
    auto* findLbl = Tagged(new QLabel(QStringLiteral("Fi&nd:"), this), 3923, "FindLbl");
    auto* replaceLbl = Tagged(new QLabel(QStringLiteral("Re&place with:"), this), 3924, "ReplaceLbl");
    auto* fieldLbl = Tagged(new QLabel(QStringLiteral("&Search in:"), this), 3925, "FieldLbl");
    findLbl->setBuddy(FindEdit);
    replaceLbl->setBuddy(ReplaceEdit);
    fieldLbl->setBuddy(FieldCombo);
    form->addRow(findLbl, FindEdit);
    form->addRow(replaceLbl, ReplaceEdit);
    form->addRow(fieldLbl, FieldCombo);
    form->addRow(QString(), CaseCheck);
    form->addRow(QString(), WordCheck);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {FindNextBtn, ReplaceBtn, ReplaceAllBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addSpacing(6);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->addLayout(top);
    layout->addWidget(StatusLbl);
    setMinimumWidth(460);

    connect(FindEdit, &QLineEdit::textChanged, this, [this] {
        fHit = {};
        UpdateState();
    });
    for (QCheckBox* c : {CaseCheck, WordCheck})
        connect(c, &QCheckBox::toggled, this, [this] { fHit = {}; });
    connect(FieldCombo, &QComboBox::currentIndexChanged, this, [this] { fHit = {}; });
    connect(FindNextBtn, &QPushButton::clicked, this, &TFindReplaceDlg::FindNext);
    connect(ReplaceBtn, &QPushButton::clicked, this, &TFindReplaceDlg::ReplaceOne);
    connect(ReplaceAllBtn, &QPushButton::clicked, this, &TFindReplaceDlg::ReplaceAll);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    FTLanguage().Translate(this);
    UpdateState();
}

TFindOptions TFindReplaceDlg::Options() const
{
    TFindOptions o;
    o.Find = FindEdit->text();
    o.Replace = ReplaceEdit->text();
    o.Field = FieldCombo->currentIndex();
    o.MatchCase = CaseCheck->isChecked();
    o.WholeWord = WordCheck->isChecked();
    return o;
}

void TFindReplaceDlg::UpdateState()
{
    const bool any = !FindEdit->text().isEmpty();
    for (QPushButton* b : {FindNextBtn, ReplaceBtn, ReplaceAllBtn})
        b->setEnabled(any);
}

void TFindReplaceDlg::Show(const TFindHit& Hit)
{
    fHit = Hit;
    if (ShowHit)
        ShowHit(Hit);
    StatusLbl->setText(Text(3935, "Found in \"%s\".", {Hit.Item->Description()}));
}

void TFindReplaceDlg::FindNext()
{
    const TFindHit hit = fEngine.FindNext(Options(), fHit);
    if (hit) {
        Show(hit);
        return;
    }
    // The next search starts again at the first item.
    StatusLbl->setText(fHit ? Text(3936, "No more matches. The next search starts at the beginning.")
                            : Text(3942, "Not found."));
    fHit = {};
}

void TFindReplaceDlg::ReplaceOne()
{
    if (!fHit) {
        FindNext();
        return;
    }
    const TFindOptions o = Options();
    if (!fEngine.Replace(o, fHit)) {
        // The match is gone (edited meanwhile) or its item may not change.
        if (fHit.Item && fEngine.Targets().contains(fHit.Item) && !fHit.Item->CheckCanChange(false, false)) {
            StatusLbl->setText(Text(3939, "\"%s\" may not be changed.", {fHit.Item->Description()}));
            return;
        }
        fHit = {};
        FindNext();
        return;
    }
    // Go on behind the replacement.
    TFindHit after = fHit;
    after.Length = o.Replace.size();
    fHit = after;
    const TFindHit next = fEngine.FindNext(o, after);
    if (next)
        Show(next);
    else {
        StatusLbl->setText(Text(3936, "No more matches. The next search starts at the beginning."));
        fHit = {};
    }
}

void TFindReplaceDlg::ReplaceAll()
{
    const int n = fEngine.ReplaceAll(Options());
    fHit = {};
    QString status = Text(3937, "%s replacements in %s items.",
                          {QString::number(n), QString::number(fEngine.ItemsChanged)});
    if (fEngine.ItemsSkipped > 0)
        status += u' ' + Text(3938, "%s items with matches may not be changed and were left alone.",
                              {QString::number(fEngine.ItemsSkipped)});
    StatusLbl->setText(status);
}
