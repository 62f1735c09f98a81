#include "core/ui/VekDialogForms.h"

#include "core/FTLanguage.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <tuple>

namespace {

void Tag(QObject* o, int number)
{
    o->setProperty("tag", number);
}

const char* const kButtonDefaults[7] = {"", "&Yes", "&No", "OK", "Cancel", "&All", "&Help"};

QString ButtonCaption(int n)
{
    const QString c = DlgButtonCaption(n);
    return c.isEmpty() ? QString::fromLatin1(kButtonDefaults[n]) : c;
}

QPushButton* MakeButton(QWidget* parent, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->hide();
    return b;
}

// The six message buttons in Yes..Help order, hidden; Yes, No, OK and Cancel close the
// form with their modal result.
std::tuple<QPushButton*, QPushButton*, QPushButton*, QPushButton*, QPushButton*, QPushButton*>
MakeMessageButtons(QDialog* form)
{
    auto* yes = MakeButton(form, ButtonCaption(vdbYes));
    auto* no = MakeButton(form, ButtonCaption(vdbNo));
    auto* ok = MakeButton(form, ButtonCaption(vdbOK));
    auto* cancel = MakeButton(form, ButtonCaption(vdbCancel));
    auto* all = MakeButton(form, ButtonCaption(vdbAll));
    auto* help = MakeButton(form, ButtonCaption(vdbHelp));
    QObject::connect(yes, &QPushButton::clicked, form, [form] { form->done(mrYes); });
    QObject::connect(no, &QPushButton::clicked, form, [form] { form->done(mrNo); });
    QObject::connect(ok, &QPushButton::clicked, form, [form] { form->done(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, form, [form] { form->done(mrCancel); });
    return {yes, no, ok, cancel, all, help};
}

// Button n (vdbYes..vdbHelp) of a message form.
template <class TForm>
QPushButton* MessageButton(const TForm& form, int n)
{
    switch (n) {
    case vdbYes: return form.YesBtn;
    case vdbNo: return form.NoBtn;
    case vdbOK: return form.OkBtn;
    case vdbCancel: return form.CancelBtn;
    case vdbAll: return form.AllBtn;
    case vdbHelp: return form.HelpBtn;
    default: return nullptr;
    }
}

// Shows the buttons of the set with their current captions and hides the others.
template <class TForm>
void ShowMessageButtons(const TForm& form, TVekDlgButtons buttons)
{
    for (int n = vdbYes; n <= vdbHelp; ++n) {
        form.Button(n)->setText(ButtonCaption(n));
        form.Button(n)->setVisible(HasDlgButton(buttons, TVekDlgButton(n)));
    }
}

// A label's natural width for its text on one line.
int NaturalWidth(QLabel* l)
{
    l->setWordWrap(false);
    return l->sizeHint().width();
}

constexpr int kMargin = 12;

// The OK and Cancel buttons of a form: OK (language text okTag) accepts and is the
// default button, Cancel (okTag + 1) rejects.
std::pair<QPushButton*, QPushButton*> MakeOkCancel(QDialog* form, int okTag)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), form);
    Tag(ok, okTag);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), form);
    Tag(cancel, okTag + 1);
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    return {ok, cancel};
}

// OK and Cancel side by side (each scaled 75 x 25, 6 apart), Cancel ending at x = right.
void PlaceOkCancel(QPushButton* ok, QPushButton* cancel, int right, int top)
{
    const int bw = DlgScaled(75), bh = DlgScaled(25);
    cancel->setGeometry(right - bw, top, bw, bh);
    ok->setGeometry(right - 2 * bw - 6, top, bw, bh);
}

} // namespace

QString LabelParagraphs(const QString& Message)
{
    QString text = Message;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

void ShowDialogOrigin(QDialog& Dialog, const QString& Origin)
{
    if (Origin.isEmpty())
        return;
    const QList<QWidget*> shown = Dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    auto* label = new QLabel(Origin, &Dialog);
    label->setObjectName(QStringLiteral("LinkOriginLbl"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const int width = Dialog.width();
    const int height = label->heightForWidth(width - 16);
    label->setGeometry(8, 8, width - 16, height);
    const int shift = height + 8;
    for (QWidget* w : shown)
        if (!w->isWindow())
            w->move(w->x(), w->y() + shift);
    const QSize min = Dialog.minimumSize(), max = Dialog.maximumSize();
    if (max.height() < QWIDGETSIZE_MAX)
        Dialog.setMaximumHeight(max.height() + shift);
    if (min.height() > 0)
        Dialog.setMinimumHeight(min.height() + shift);
    Dialog.resize(width, Dialog.height() + shift);
}

int DlgScaled(int value)
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInch() : 96.0;
    return int(value * dpi / 96.0 + 0.5);
}

// ---- TCheckBoxDlg -----------------------------------------------------------------

TCheckBoxDlg::TCheckBoxDlg(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    MessageLbl = new QLabel(this);
    MessageLbl->setTextFormat(Qt::PlainText);
    CheckBox = new QCheckBox(this);
    std::tie(YesBtn, NoBtn, OkBtn, CancelBtn, AllBtn, HelpBtn) = MakeMessageButtons(this);
    // All and Help have no modal result here: they do not close the message.
    setFixedWidth(DlgScaled(350));
    Relayout();
}

QPushButton* TCheckBoxDlg::Button(int n) const
{
    return MessageButton(*this, n);
}

void TCheckBoxDlg::SetButtons(TVekDlgButtons buttons)
{
    fButtons = buttons;
    ShowMessageButtons(*this, buttons);
    Relayout();
}

bool TCheckBoxDlg::SetDefBtn(int button)
{
    const int n = button % 128;
    if (n < vdbYes || n > vdbHelp)
        return false;
    for (int i = vdbYes; i <= vdbHelp; ++i)
        Button(i)->setDefault(i == n);
    Button(n)->setFocus();
    return true;
}

void TCheckBoxDlg::SetLabel(const QString& text)
{
    MessageLbl->setText(text);
    const int w = NaturalWidth(MessageLbl);
    if (w < 501) {
        setFixedWidth(std::max(DlgScaled(350), w + 27));
        MessageLbl->setGeometry(kMargin, kMargin, w, MessageLbl->sizeHint().height());
    } else {
        setFixedWidth(527);
        MessageLbl->setWordWrap(true);
        MessageLbl->setGeometry(kMargin, kMargin, 500, MessageLbl->heightForWidth(500));
    }
    Relayout();
}

void TCheckBoxDlg::Relayout()
{
    const int cw = width();
    const int checkTop = MessageLbl->geometry().bottom() + 1 + 24;
    CheckBox->setGeometry(kMargin, checkTop, cw - DlgScaled(27), CheckBox->sizeHint().height());
    const int btnTop = CheckBox->geometry().bottom() + 1 + 12;
    const int btnW = DlgScaled(75), btnH = DlgScaled(25), step = btnW + 6;
    int place = 1;
    for (int n : {vdbHelp, vdbAll, vdbCancel, vdbOK, vdbNo, vdbYes}) {
        QPushButton* b = Button(n);
        b->setGeometry(cw - step * place, btnTop, btnW, btnH);
        if (HasDlgButton(fButtons, TVekDlgButton(n)))
            ++place;
    }
    setFixedHeight(btnTop + btnH + 8);
}

void TCheckBoxDlg::reject()
{
    done(DlgEscapeResult(fButtons, true));
}

// ---- TExMsgForm -------------------------------------------------------------------

TExMsgForm::TExMsgForm(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    MessageLbl = new QLabel(this);
    MessageLbl->setTextFormat(Qt::PlainText);
    std::tie(YesBtn, NoBtn, OkBtn, CancelBtn, AllBtn, HelpBtn) = MakeMessageButtons(this);
    connect(AllBtn, &QPushButton::clicked, this, [this] { done(mrAll); });
    Relayout();
}

QPushButton* TExMsgForm::Button(int n) const
{
    return MessageButton(*this, n);
}

void TExMsgForm::SetButtons(TVekDlgButtons buttons)
{
    fButtons = buttons;
    ShowMessageButtons(*this, buttons);
    // Yes, else OK, is the default button.
    YesBtn->setDefault(HasDlgButton(buttons, vdbYes));
    OkBtn->setDefault(!HasDlgButton(buttons, vdbYes) && HasDlgButton(buttons, vdbOK));
    Relayout();
}

void TExMsgForm::SetLabel(const QString& text)
{
    MessageLbl->setText(text);
    const int w = NaturalWidth(MessageLbl);
    if (w < 501) {
        fClientWidth = std::max(200, w + 27);
        MessageLbl->setGeometry(kMargin, kMargin, w, MessageLbl->sizeHint().height());
    } else {
        fClientWidth = 527;
        MessageLbl->setWordWrap(true);
        // At least three lines high; a longer message gets the room it needs.
        MessageLbl->setGeometry(kMargin, kMargin, 500, std::max(39, MessageLbl->heightForWidth(500)));
    }
    Relayout();
}

void TExMsgForm::Relayout()
{
    int shown = 0;
    for (int n = vdbYes; n <= vdbHelp; ++n)
        if (HasDlgButton(fButtons, TVekDlgButton(n)))
            ++shown;
    const int cw = std::max(fClientWidth, 81 * shown + 6);
    const int btnTop = MessageLbl->geometry().bottom() + 1 + 12;
    int x = (cw - 81 * shown) / 2;
    for (int n = vdbYes; n <= vdbHelp; ++n) {
        if (!HasDlgButton(fButtons, TVekDlgButton(n)))
            continue;
        Button(n)->setGeometry(x, btnTop, 75, 25);
        x += 81;
    }
    setFixedSize(cw, MessageLbl->geometry().bottom() + 1 + 43);
}

void TExMsgForm::reject()
{
    done(DlgEscapeResult(fButtons, false));
}

// ---- TPassDlg ---------------------------------------------------------------------

TPassDlg::TPassDlg(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Password"));
    Tag(this, 1910);
    PassLbl = new QLabel(QStringLiteral("Enter the password of %s:"), this);
    Tag(PassLbl, 1911);
    PassLbl->setTextFormat(Qt::PlainText);
    PassLbl->setWordWrap(true);
    PassEdit = new QLineEdit(this);
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setMaxLength(128);
    ResetPwdCheck = new QCheckBox(QStringLiteral("Remove the password"), this);
    Tag(ResetPwdCheck, 1912);
    std::tie(OKBtn, CancelBtn) = MakeOkCancel(this, 700);
    // OK only while the field holds text (Enter cannot confirm an empty password).
    OKBtn->setEnabled(false);
    connect(PassEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { OKBtn->setEnabled(!t.isEmpty()); });
    FTLanguage().Translate(this);
}

void TPassDlg::Setup(const QString& label, bool warn, bool offer)
{
    PassLbl->setText(label);
    if (warn)
        PassLbl->setStyleSheet(QStringLiteral("color: red"));
    ResetPwdCheck->setVisible(offer);
    Relayout();
}

void TPassDlg::Relayout()
{
    const int lw = 266;
    PassLbl->setGeometry(kMargin, kMargin, lw, PassLbl->heightForWidth(lw));
    const int editTop = PassLbl->geometry().bottom() + 1 + DlgScaled(8);
    PassEdit->setGeometry(kMargin, editTop, lw, PassEdit->sizeHint().height());
    int below = PassEdit->geometry().bottom() + 1;
    ResetPwdCheck->setGeometry(kMargin, below + DlgScaled(8), lw, ResetPwdCheck->sizeHint().height());
    if (!ResetPwdCheck->isHidden())
        below = ResetPwdCheck->geometry().bottom() + 1;
    const int btnTop = below + DlgScaled(12);
    const int bh = DlgScaled(25), cw = lw + 2 * kMargin;
    PlaceOkCancel(OKBtn, CancelBtn, cw - kMargin, btnTop);
    setFixedSize(cw, btnTop + bh + DlgScaled(8));
}

void TPassDlg::showEvent(QShowEvent* e)
{
    Relayout();
    QDialog::showEvent(e);
    PassEdit->setFocus();
}

// ---- TPasswordBox -------------------------------------------------------------------

TPasswordBox::TPasswordBox(const QString& caption, const QString& prompt, QWidget* owner)
    : QDialog(owner)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(caption);
    const int cw = 300;
    PromptLbl = new QLabel(prompt, this);
    PromptLbl->setTextFormat(Qt::PlainText);
    PromptLbl->setWordWrap(true);
    PromptLbl->setGeometry(6, 8, cw - 12, PromptLbl->heightForWidth(cw - 12));
    PassEdit = new QLineEdit(this);
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setGeometry(6, PromptLbl->geometry().bottom() + 1 + 5, cw - 12, PassEdit->sizeHint().height());
    const int btnTop = PassEdit->geometry().bottom() + 1 + 15;
    OkBtn = new QPushButton(FTLanguage().GetCaption(813, QStringLiteral("OK")), this);
    OkBtn->setDefault(true);
    OkBtn->setGeometry((cw - 146) / 2, btnTop, 70, 25);
    CancelBtn = new QPushButton(FTLanguage().GetCaption(814, QStringLiteral("Cancel")), this);
    CancelBtn->setAutoDefault(false);
    CancelBtn->setGeometry((cw - 146) / 2 + 76, btnTop, 70, 25);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(cw, btnTop + 25 + 13);
    PassEdit->setFocus();
}

// ---- TInputExDlg ----------------------------------------------------------------

TInputExDlg::TInputExDlg(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    std::tie(OkBtn, CancelBtn) = MakeOkCancel(this, 813);
    Edit = new QLineEdit(this);
    PromtLbl = new QLabel(this);
    Tag(PromtLbl, 2421);
    PromtLbl->setTextFormat(Qt::PlainText);
    PromtLbl->setWordWrap(true);
    setMinimumSize(200, 145);
    resize(DlgScaled(350), 145);
    FTLanguage().Translate(this);
}

void TInputExDlg::Relayout()
{
    const int cw = width();
    const int lw = std::max(0, cw - 2 * kMargin);
    PromtLbl->setGeometry(kMargin, kMargin, lw, PromtLbl->heightForWidth(lw));
    const int editTop = PromtLbl->geometry().bottom() + 1 + DlgScaled(8);
    Edit->setGeometry(kMargin, editTop, lw, Edit->sizeHint().height());
    const int btnTop = Edit->geometry().bottom() + 1 + DlgScaled(18);
    const int bh = DlgScaled(25);
    PlaceOkCancel(OkBtn, CancelBtn, cw - kMargin, btnTop);
    const int h = btnTop + bh + DlgScaled(8);
    // Only the width may change.
    setMinimumHeight(h);
    setMaximumHeight(h);
}

void TInputExDlg::showEvent(QShowEvent* e)
{
    fSkipResize = true;
    Relayout();
    fSkipResize = false;
    QDialog::showEvent(e);
    Edit->setFocus();
    Edit->selectAll();
}

void TInputExDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!fSkipResize)
        Relayout();
}

// ---- TFailedSaveDlg -----------------------------------------------------------------

TFailedSaveDlg::TFailedSaveDlg(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Error"));
    Tag(this, 825);
    MsgLbl = new QLabel(this);
    MsgLbl->setTextFormat(Qt::PlainText);
    MsgLbl->setWordWrap(true);
    std::tie(OKBtn, CancelBtn) = MakeOkCancel(this, 700);
    BrowseLbl = new QLabel(QStringLiteral("Show the file"), this);
    Tag(BrowseLbl, 2234);
    BrowseLbl->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    BrowseLbl->setCursor(Qt::PointingHandCursor);
    BrowseLbl->installEventFilter(this);
    Lbl1 = new QLabel(QStringLiteral("What do you want to do?"), this);
    Lbl1->setWordWrap(true);
    Tag(Lbl1, 2231);
    Rad1 = new QRadioButton(QStringLiteral("Try to save again"), this);
    Tag(Rad1, 2232);
    Rad1->setChecked(true);
    Rad2 = new QRadioButton(QStringLiteral("Select another location"), this);
    Tag(Rad2, 2233);
    FTLanguage().Translate(this);
}

bool TFailedSaveDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == BrowseLbl && e->type() == QEvent::MouseButtonRelease)
        Browse();
    return QDialog::eventFilter(watched, e);
}

int TFailedSaveDlg::Choice() const
{
    return Rad1->isChecked() ? 0 : 1;
}

void TFailedSaveDlg::Relayout()
{
    const int lw = 349;
    MsgLbl->setGeometry(kMargin, kMargin, lw, MsgLbl->heightForWidth(lw));
    Lbl1->setGeometry(kMargin, MsgLbl->geometry().bottom() + 1 + DlgScaled(18), lw, Lbl1->heightForWidth(lw));
    Rad1->setGeometry(kMargin, Lbl1->geometry().bottom() + 1 + DlgScaled(12), lw, Rad1->sizeHint().height());
    Rad2->setGeometry(kMargin, Rad1->geometry().bottom() + 1 + DlgScaled(6), lw, Rad2->sizeHint().height());
    const int btnTop = Rad2->geometry().bottom() + 1 + DlgScaled(24);
    const int bh = DlgScaled(25), cw = lw + 2 * kMargin;
    PlaceOkCancel(OKBtn, CancelBtn, cw - kMargin, btnTop);
    const QSize bs = BrowseLbl->sizeHint();
    BrowseLbl->setGeometry(kMargin, btnTop + (bh - bs.height()) / 2, bs.width(), bs.height());
    setFixedSize(cw, btnTop + bh + DlgScaled(12));
}

void TFailedSaveDlg::showEvent(QShowEvent* e)
{
    Relayout();
    QDialog::showEvent(e);
}

void TFailedSaveDlg::Browse()
{
    // Open the file's folder in the file manager.
    const QFileInfo fi(FileName);
    QDesktopServices::openUrl(QUrl::fromLocalFile(fi.exists() ? fi.absolutePath() : fi.path()));
}

// ---- TCharsSelectDlg ----------------------------------------------------------------

TCharsSelectDlg::TCharsSelectDlg(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    PromtLbl = new QLabel(this);
    PromtLbl->setTextFormat(Qt::PlainText);
    PromtLbl->setWordWrap(true);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    Tag(OKBtn, 813);
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    Tag(CancelBtn, 814);
    CancelBtn->setAutoDefault(false);
    CharsEdit = new QLineEdit(this);
    TabBtn = new QPushButton(QStringLiteral("[Tab]"), this);
    Tag(TabBtn, 1551);
    TabBtn->setCheckable(true);
    TabBtn->setAutoDefault(false);
    TabBtn->setFocusPolicy(Qt::NoFocus);
    EnterBtn = new QPushButton(QStringLiteral("[Enter]"), this);
    Tag(EnterBtn, 1552);
    EnterBtn->setCheckable(true);
    EnterBtn->setAutoDefault(false);
    EnterBtn->setFocusPolicy(Qt::NoFocus);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    CharsEdit->installEventFilter(this);
    FTLanguage().Translate(this);
    // The token buttons always show the token itself.
    TabBtn->setText(QStringLiteral("[") + FTLanguage().GetCaption(1551, QStringLiteral("Tab")).remove(u'&') + u']');
    EnterBtn->setText(QStringLiteral("[") + FTLanguage().GetCaption(1552, QStringLiteral("Enter")).remove(u'&') + u']');
}

QString TCharsSelectDlg::Chars() const
{
    QString s;
    if (TabBtn->isChecked())
        s += u'\t';
    if (EnterBtn->isChecked())
        s += u'\r';
    return s + CharsEdit->text();
}

void TCharsSelectDlg::SetChars(const QString& chars)
{
    TabBtn->setChecked(false);
    EnterBtn->setChecked(false);
    QString rest;
    for (const QChar c : chars) {
        if (c == u'\r')
            EnterBtn->setChecked(true);
        else if (c == u'\t')
            TabBtn->setChecked(true);
        else
            rest += c;
    }
    CharsEdit->setText(rest);
}

bool TCharsSelectDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == CharsEdit && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        if (enter && mods == Qt::ControlModifier) {
            accept();
            return true;
        }
        if (enter && mods == Qt::NoModifier) {
            EnterBtn->toggle();
            return true;
        }
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            TabBtn->toggle();
            return true;
        }
        if (k->text().contains(u'\r') || k->text().contains(u'\t'))
            return true;
    }
    if (watched == CharsEdit && e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            e->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TCharsSelectDlg::showEvent(QShowEvent* e)
{
    const int lw = 281, bh = DlgScaled(25);
    PromtLbl->setGeometry(kMargin, kMargin, lw, PromtLbl->heightForWidth(lw));
    const int row = PromtLbl->geometry().bottom() + 1 + DlgScaled(6);
    const int tw = TabBtn->sizeHint().width(), ew = EnterBtn->sizeHint().width();
    const int eh = CharsEdit->sizeHint().height();
    TabBtn->setGeometry(kMargin, row, tw, eh);
    EnterBtn->setGeometry(kMargin + tw + 4, row, ew, eh);
    const int editLeft = kMargin + tw + ew + 8;
    CharsEdit->setGeometry(editLeft, row, std::max(40, kMargin + lw - editLeft), eh);
    const int cw = lw + 2 * kMargin;
    const int btnTop = row + eh + DlgScaled(12);
    PlaceOkCancel(OKBtn, CancelBtn, cw - kMargin, btnTop);
    setFixedSize(cw, row + eh + bh + DlgScaled(24));
    QDialog::showEvent(e);
    CharsEdit->setFocus();
}

// ---- TMultAppsEditDlg ----------------------------------------------------------------

TMultAppsEditDlg::TMultAppsEditDlg(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Several items"));
    Tag(this, 2967);
    TipLbl = new QLabel(QStringLiteral("Apply the change to all selected items?"), this);
    Tag(TipLbl, 995);
    TipLbl->setWordWrap(true);
    CloneRadio = new QRadioButton(QStringLiteral("Copy the settings of the first item"), this);
    Tag(CloneRadio, 2375);
    MergeRadio = new QRadioButton(QStringLiteral("Merge the settings"), this);
    Tag(MergeRadio, 2376);
    ChangesRadio = new QRadioButton(QStringLiteral("Apply only the changes"), this);
    Tag(ChangesRadio, 2377);
    SubFoldersCheck = new QCheckBox(QStringLiteral("Include subfolders"), this);
    Tag(SubFoldersCheck, 2371);
    SubItemsCheck = new QCheckBox(QStringLiteral("Include the items of folders"), this);
    Tag(SubItemsCheck, 2378);
    std::tie(OkBtn, CancelBtn) = MakeOkCancel(this, 813);
    FTLanguage().Translate(this);

    const int lw = 320;
    int y = kMargin;
    TipLbl->setGeometry(kMargin, y, lw, TipLbl->heightForWidth(lw));
    y = TipLbl->geometry().bottom() + 1 + 8;
    for (QWidget* w : std::initializer_list<QWidget*>{CloneRadio, MergeRadio, ChangesRadio, SubItemsCheck, SubFoldersCheck}) {
        w->setGeometry(kMargin, y, lw, w->sizeHint().height());
        y += w->sizeHint().height() + 4;
    }
    const int bh = DlgScaled(25), cw = lw + 2 * kMargin;
    y += 8;
    PlaceOkCancel(OkBtn, CancelBtn, cw - kMargin, y);
    setFixedSize(cw, y + bh + kMargin);
}

// ---- TInputForm -----------------------------------------------------------------

TInputForm::TInputForm(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    std::tie(OkBtn, CancelBtn) = MakeOkCancel(this, 813);
    InputMemo = new QPlainTextEdit(this);
    InputMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    InputMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("\u2398")); // paste
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    OnTopCheck = new QCheckBox(QStringLiteral("Stay on top"), this);
    Tag(OnTopCheck, 1224);
    SavePosCheck = new QCheckBox(QStringLiteral("Save window position"), this);
    Tag(SavePosCheck, 1217);
    connect(OnTopCheck, &QCheckBox::clicked, this, [this](bool on) { SetStayOnTop(on); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        if (const QClipboard* c = QGuiApplication::clipboard())
            InputMemo->insertPlainText(c->text());
    });
    connect(InputMemo, &QPlainTextEdit::textChanged, this, &TInputForm::MemoChanged);
    InputMemo->installEventFilter(this);
    setMinimumSize(340, 160);
    // The on-top state the last input window had.
    OnTopCheck->setChecked(InputFormStayOnTop());
    SetStayOnTop(InputFormStayOnTop());
    SetMode(true);
}

TInputForm::~TInputForm()
{
    if (fMacroShown)
        NotifyMacroWindowHide();
}

void TInputForm::SetStayOnTop(bool value)
{
    fStayOnTop = value;
    // A shown window changes its native flags only: changing the widget's flags
    // would hide it and end the modal loop.
    if (isVisible() && windowHandle())
        windowHandle()->setFlag(Qt::WindowStaysOnTopHint, value);
    else
        setWindowFlag(Qt::WindowStaysOnTopHint, value);
}

void TInputForm::SetMode(bool single)
{
    fSingle = single;
    setMaximumHeight(QWIDGETSIZE_MAX);
    const int cw = std::max(width(), 340);
    const int memoTop = 8;
    const int checkH = OnTopCheck->sizeHint().height() + SavePosCheck->sizeHint().height();
    const int bh = DlgScaled(25);
    const int memoH = DlgScaled(single ? 21 : 95);
    const int clientH = memoTop + (single ? 22 : 91) + checkH + bh + 36;
    SpeedButton1->setGeometry(cw - 8 - 24, memoTop, 24, std::min(memoH, 24));
    InputMemo->setGeometry(8, memoTop, cw - 16 - 28, memoH);
    const int checkTop = memoTop + memoH + 8;
    OnTopCheck->setGeometry(8, checkTop, cw - 16, OnTopCheck->sizeHint().height());
    SavePosCheck->setGeometry(8, OnTopCheck->geometry().bottom() + 1, cw - 16, SavePosCheck->sizeHint().height());
    const int btnTop = std::max(SavePosCheck->geometry().bottom() + 1 + 8, clientH - bh - 8);
    PlaceOkCancel(OkBtn, CancelBtn, cw - 8, btnTop);
    resize(cw, std::max(clientH, btnTop + bh + 8));
    if (single)
        setMaximumHeight(height());
    InputMemo->setLineWrapMode(single ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    InputMemo->setVerticalScrollBarPolicy(single ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    InputMemo->setHorizontalScrollBarPolicy(single ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (single)
        MemoChanged();
}

void TInputForm::MemoChanged()
{
    if (!fSingle || fInChange)
        return;
    const QString t = InputMemo->toPlainText();
    if (!t.contains(u'\n') && !t.contains(u'\r'))
        return;
    fInChange = true;
    QString one = t;
    one.remove(u'\r').remove(u'\n');
    InputMemo->setPlainText(one);
    InputMemo->moveCursor(QTextCursor::End);
    fInChange = false;
}

bool TInputForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == InputMemo && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        if (enter && mods == Qt::ControlModifier) {
            accept();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (enter && fSingle) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TInputForm::showEvent(QShowEvent* e)
{
    if (fFirstActivate) {
        fFirstActivate = false;
        if (fIsMacroWindow) {
            fMacroShown = true;
            NotifyMacroWindowShow();
        }
        FTLanguage().Translate(this);
    }
    QDialog::showEvent(e);
    if (InputMemo->isVisible()) {
        InputMemo->setFocus();
        InputMemo->selectAll();
    }
    raise();
    activateWindow();
}

void TInputForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (e->spontaneous())
        return;
    SetInputFormStayOnTop(fStayOnTop);
    if (fMacroShown) {
        fMacroShown = false;
        NotifyMacroWindowHide();
    }
}

// ---- TCalendarDialog -----------------------------------------------------------------

TCalendarDialog::TCalendarDialog(QWidget* owner) : QDialog(owner)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Calendar"));
    Calendar = new QCalendarWidget(this);
    Calendar->setGridVisible(false);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setAutoDefault(false);
    DateEdit = new QLineEdit(this);
    SavePosCheck = new QCheckBox(QStringLiteral("Save window position"), this);
    Tag(SavePosCheck, 1217);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Calendar, &QCalendarWidget::clicked, this, &TCalendarDialog::CalendarClicked);
    connect(Calendar, &QCalendarWidget::activated, this, &TCalendarDialog::CalendarDoubleClicked);
    connect(DateEdit, &QLineEdit::textEdited, this, &TCalendarDialog::DateTyped);
    FTLanguage().Translate(this);
    fOldMonth = Calendar->selectedDate().month();
    SetShowManual(false);
}

TCalendarDialog::~TCalendarDialog()
{
    if (fMacroShown)
        NotifyMacroWindowHide();
}

QDate TCalendarDialog::SelectedDate() const
{
    return Calendar->selectedDate();
}

void TCalendarDialog::SetSelectedDate(const QDate& date)
{
    if (!date.isValid())
        return;
    Calendar->setSelectedDate(date);
    DateEdit->setText(QLocale().toString(date, QLocale::ShortFormat));
    fOldMonth = date.month();
}

void TCalendarDialog::SetShowManual(bool value)
{
    const int cw = std::max(Calendar->sizeHint().width() + 16, 260);
    const int clientH = DlgScaled(value ? 280 : 244);
    const int bh = DlgScaled(25);
    const int btnTop = clientH - bh - 8;
    int calBottom = btnTop - 8 - SavePosCheck->sizeHint().height() - 4;
    DateEdit->setVisible(value);
    if (value) {
        const int eh = DateEdit->sizeHint().height();
        DateEdit->setGeometry(8, calBottom - eh, cw - 16, eh);
        calBottom -= eh + 4;
    }
    Calendar->setGeometry(8, 8, cw - 16, std::max(100, calBottom - 8));
    SavePosCheck->setGeometry(8, btnTop - 4 - SavePosCheck->sizeHint().height(), cw - 16, SavePosCheck->sizeHint().height());
    PlaceOkCancel(OKBtn, CancelBtn, cw - 8, btnTop);
    setFixedSize(cw, clientH);
}

void TCalendarDialog::CalendarClicked(const QDate& date)
{
    // A click that turned the month is no choice of a day.
    fDateChanged = date.month() == fOldMonth;
    DateEdit->setText(QLocale().toString(date, QLocale::ShortFormat));
    fOldMonth = date.month();
}

void TCalendarDialog::CalendarDoubleClicked(const QDate&)
{
    if (fDateChanged) {
        fDateChanged = false;
        accept();
    }
}

void TCalendarDialog::DateTyped(const QString& text)
{
    const QDate d = QLocale().toDate(text.trimmed(), QLocale::ShortFormat);
    if (!d.isValid())
        return;
    Calendar->setSelectedDate(d);
    fOldMonth = d.month();
}

void TCalendarDialog::showEvent(QShowEvent* e)
{
    if (fFirstActivate) {
        fFirstActivate = false;
        fMacroShown = true;
        NotifyMacroWindowShow();
    }
    QDialog::showEvent(e);
    raise();
    activateWindow();
    if (DateEdit->isVisible())
        DateEdit->setFocus();
    fDateChanged = false;
    fOldMonth = Calendar->selectedDate().month();
}

void TCalendarDialog::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (e->spontaneous())
        return;
    if (fMacroShown) {
        fMacroShown = false;
        NotifyMacroWindowHide();
    }
}

