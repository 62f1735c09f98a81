#include "macros/ui/FillInForm.h"

#include "core/FTLanguage.h"
#include "core/ui/QtDialogBackend.h"
#include "macros/MacroInterpreter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// "Stay on top" of the last form, kept while the program runs.
bool gStayOnTop = false;

QString caption(int number, const char* fallback)
{
    return FTLanguage().GetCaption(number, QString::fromUtf8(fallback));
}

void tag(QObject* o, int number)
{
    o->setProperty("tag", number);
}

int scaled(const QWidget* w, int v)
{
    const qreal dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96;
    return qRound(v * dpi / 96.0);
}

bool isSafeLink(const QUrl& url)
{
    const QString s = url.scheme().toLower();
    return url.isValid() && (s == QLatin1String("http") || s == QLatin1String("https") ||
                             s == QLatin1String("mailto") || s == QLatin1String("ftp"));
}

} // namespace

TFillInForm::TFillInForm(TFormModel& model, QWidget* parent) : QDialog(parent), fModel(model)
{
    setObjectName(QStringLiteral("Formular"));
    fSpacing = scaled(this, 12);
    build();
}

void TFillInForm::build()
{
    setWindowTitle(fModel.Caption.isEmpty() ? caption(1690, "Formular") : fModel.Caption);
    tag(this, 1690);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    fScroll = new QScrollArea(this);
    fScroll->setObjectName(QStringLiteral("ScrollBox"));
    fScroll->setFrameShape(QFrame::NoFrame);
    fScroll->setWidgetResizable(true);
    auto* inner = new QWidget(fScroll);
    fItems = new QVBoxLayout(inner);
    fItems->setContentsMargins(fSpacing, fSpacing, fSpacing, 0);
    fItems->setSpacing(0);
    // A form that a link opened says so above everything the link chose.
    if (!fModel.Origin.isEmpty()) {
        auto* origin = new QLabel(fModel.Origin, inner);
        origin->setObjectName(QStringLiteral("LinkOriginLbl"));
        origin->setWordWrap(true);
        origin->setMargin(fSpacing / 2);
        origin->setAutoFillBackground(true);
        QPalette warning = origin->palette();
        warning.setColor(QPalette::Window, QColor(0xff, 0xf4, 0xc2));
        warning.setColor(QPalette::WindowText, Qt::black);
        origin->setPalette(warning);
        QFont bold = origin->font();
        bold.setBold(true);
        origin->setFont(bold);
        fItems->addWidget(origin);
        fItems->addSpacing(fSpacing);
    }

    fScroll->setWidget(inner);
    outer->addWidget(fScroll, 1);

    fPanel = new QWidget(this);
    fPanel->setObjectName(QStringLiteral("Panel1"));
    fPanel->setFixedHeight(scaled(this, 88));
    OnTopCheck = new QCheckBox(caption(1224, "Stay on top"), fPanel);
    OnTopCheck->setObjectName(QStringLiteral("OnTopCheck"));
    tag(OnTopCheck, 1224);
    OnTopCheck->move(scaled(this, 12), scaled(this, 3));
    SavePosCheck = new QCheckBox(caption(1217, "Save window position"), fPanel);
    SavePosCheck->setObjectName(QStringLiteral("SavePosCheck"));
    tag(SavePosCheck, 1217);
    SavePosCheck->move(scaled(this, 12), scaled(this, 26));
    OkBtn = new QPushButton(caption(813, "&OK"), fPanel);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    tag(OkBtn, 813);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(caption(814, "&Cancel"), fPanel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    tag(CancelBtn, 814);
    for (QPushButton* b : {OkBtn, CancelBtn}) {
        b->setFixedSize(scaled(this, 75), scaled(this, 25));
        b->move(b->x(), scaled(this, 55));
    }
    outer->addWidget(fPanel);
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (OkEnabled())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(OnTopCheck, &QCheckBox::toggled, this, [this](bool on) { setStayOnTop(on); });

    const int innerWidth = (fModel.ClientWidth > 0 ? fModel.ClientWidth : scaled(this, 428)) - 2 * fSpacing;
    fControls.assign(fModel.Controls().size(), nullptr);
    int previousType = -1;
    bool gapBefore = false; // a control stands above: keep the spacing
    QStringList names;
    for (std::size_t i = 0; i < fModel.Controls().size(); ++i) {
        const TFormControl& c = fModel.Controls()[i];
        QWidget* w = nullptr;
        auto captionLabel = [&] {
            if (c.Text.isEmpty())
                return;
            if (gapBefore)
                fItems->addSpacing(fSpacing);
            auto* l = new QLabel(c.Text, inner);
            l->setWordWrap(true);
            if (!c.Hint.isEmpty())
                l->setToolTip(c.Hint);
            fItems->addWidget(l);
            fItems->addSpacing(fSpacing / 2);
            gapBefore = false; // the control follows its caption closely
            previousType = -1;
        };
        const bool required = c.Required;
        switch (c.Type) {
        case ctLabel: {
            auto* l = new QLabel(inner);
            l->setWordWrap(true);
            if (!c.Link.isEmpty()) {
                l->setText(c.Text.isEmpty() ? c.Link : c.Text);
                l->setCursor(Qt::PointingHandCursor);
                l->setStyleSheet(QStringLiteral("color: #0000FF; text-decoration: underline;"));
                const QUrl url = QUrl::fromUserInput(c.Link);
                l->installEventFilter(this);
                l->setProperty("link", isSafeLink(url) ? url : QUrl());
            } else {
                l->setText(c.Text);
            }
            w = l;
            break;
        }
        case ctBevel: {
            auto* f = new QFrame(inner);
            f->setFrameShape(QFrame::HLine);
            f->setFixedHeight(scaled(this, 2));
            w = f;
            break;
        }
        case ctEdit: {
            captionLabel();
            auto* e = new QLineEdit(c.Answer, inner);
            if (c.MaxCharsGiven)
                e->setMaxLength(c.MaxChars);
            if (c.Hidden)
                e->setEchoMode(QLineEdit::Password);
            if (required)
                connect(e, &QLineEdit::textChanged, this, &TFillInForm::updateOk);
            w = e;
            fControls[i] = e;
            break;
        }
        case ctMemo: {
            captionLabel();
            auto* m = new QPlainTextEdit(c.Answer, inner);
            m->setFixedHeight(scaled(this, 120));
            m->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            m->setTabChangesFocus(true);
            if (required)
                connect(m, &QPlainTextEdit::textChanged, this, &TFillInForm::updateOk);
            w = m;
            fControls[i] = m;
            break;
        }
        case ctCheckBox: {
            auto* b = new QCheckBox(c.Text, inner);
            b->setChecked(c.Checked);
            if (required)
                connect(b, &QCheckBox::toggled, this, &TFillInForm::updateOk);
            w = b;
            fControls[i] = b;
            break;
        }
        case ctRadioGroup: {
            auto* g = new QGroupBox(c.Text, inner);
            auto* gl = new QVBoxLayout(g);
            auto* group = new QButtonGroup(g);
            for (int k = 0; k < c.Items.size(); ++k) {
                auto* r = new QRadioButton(c.Items.at(k), g);
                group->addButton(r, k);
                gl->addWidget(r);
                if (k == c.Selected)
                    r->setChecked(true);
            }
            g->setMinimumHeight(int(c.Items.size()) * scaled(this, 25) + scaled(this, 12));
            w = g;
            fControls[i] = g;
            break;
        }
        case ctComboBox: {
            captionLabel();
            auto* cb = new QComboBox(inner);
            cb->addItems(c.Items);
            cb->setEditable(!c.ReadOnly);
            if (c.ReadOnly) {
                cb->setCurrentIndex(c.Selected);
            } else {
                cb->setCurrentIndex(c.Selected);
                cb->setEditText(c.Answer);
                if (c.MaxCharsGiven && cb->lineEdit())
                    cb->lineEdit()->setMaxLength(c.MaxChars);
            }
            if (required)
                connect(cb, &QComboBox::currentTextChanged, this, &TFillInForm::updateOk);
            w = cb;
            fControls[i] = cb;
            break;
        }
        default:
            break;
        }
        if (!w)
            continue;
        QString name = c.Name.isEmpty() ? QStringLiteral("Control%1").arg(i) : c.Name;
        if (names.contains(name, Qt::CaseInsensitive))
            name += QString::number(i); // elements of different types with the same text
        names << name;
        w->setObjectName(name);
        if (!c.Hint.isEmpty())
            w->setToolTip(c.Hint);
        if (c.Width > 0)
            w->setFixedWidth(c.Width);
        else
            w->setMinimumWidth(std::max(0, innerWidth - 2 * fSpacing));
        if (c.Height > 0)
            w->setFixedHeight(c.Height);
        // A check box after a check box sits closer to it.
        if (gapBefore)
            fItems->addSpacing(c.Type == ctCheckBox && previousType == ctCheckBox ? fSpacing / 2 : fSpacing);
        fItems->addWidget(w, 0, c.Width > 0 ? Qt::AlignLeft : Qt::Alignment());
        previousType = c.Type;
        gapBefore = true;
    }
    fItems->addStretch(1);

    const int width = fModel.ClientWidth > 0 ? fModel.ClientWidth : scaled(this, 428);
    inner->adjustSize();
    const int wanted = inner->sizeHint().height() + fPanel->height();
    int maxHeight = 600;
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        maxHeight = s->availableGeometry().height() - scaled(this, 25) - fPanel->height();
    resize(width, std::min(wanted, std::max(maxHeight, fPanel->height() + fSpacing)));

    for (QWidget* w : fControls)
        if (w && (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                  qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
                  qobject_cast<QGroupBox*>(w))) {
            w->setFocus();
            break;
        }
    updateOk();
}

bool TFillInForm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        const QUrl url = o->property("link").toUrl();
        if (url.isValid())
            QDesktopServices::openUrl(url);
    }
    return QDialog::eventFilter(o, e);
}

void TFillInForm::ReadAnswers()
{
    for (std::size_t i = 0; i < fControls.size(); ++i) {
        TFormControl& c = fModel.Controls()[i];
        QWidget* w = fControls[i];
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            c.Answer = e->text();
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            c.Answer = m->toPlainText();
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            c.Checked = b->isChecked();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            c.Selected = -1;
            if (auto* group = g->findChild<QButtonGroup*>())
                c.Selected = group->checkedId();
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            c.Answer = cb->currentText();
            c.Selected = cb->isEditable() ? int(c.Items.indexOf(cb->currentText())) : cb->currentIndex();
        }
    }
}

bool TFillInForm::OkEnabled() const
{
    return OkBtn->isEnabled();
}

QWidget* TFillInForm::ControlOfPos(int pos) const
{
    const int ci = fModel.ControlOfPos(pos);
    return ci >= 0 && std::size_t(ci) < fControls.size() ? fControls[std::size_t(ci)] : nullptr;
}

void TFillInForm::updateOk()
{
    ReadAnswers();
    OkBtn->setEnabled(fModel.CanConfirm());
}

void TFillInForm::setStayOnTop(bool value)
{
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, value);
    if (visible)
        show();
}

void TFillInForm::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & Qt::ControlModifier)) {
        if (OkEnabled())
            accept();
        return;
    }
    // Enter in a memo makes a new line; elsewhere it is the default button.
    QDialog::keyPressEvent(e);
}

void TFillInForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const int w = fPanel->width();
    const int left = (w - OkBtn->width() - CancelBtn->width() - fSpacing) / 2;
    OkBtn->move(left, OkBtn->y());
    CancelBtn->move(left + OkBtn->width() + fSpacing, CancelBtn->y());
}

int TFillInForm::Execute()
{
    OnTopCheck->setChecked(gStayOnTop);
    setStayOnTop(gStayOnTop);
    SavePosCheck->setChecked(PlaceMacroDialog(*this, fModel.SavedPos, fModel.Caret));
    updateOk();
    const int r = exec();
    gStayOnTop = OnTopCheck->isChecked();
    fModel.SavePosition = SavePosCheck->isChecked();
    fModel.FinalPos = pos();
    if (r != QDialog::Accepted)
        return 0;
    ReadAnswers();
    return 2;
}

void InstallFillInForm()
{
    SetFillInFormRunner([](TFormModel& model) {
        TFillInForm form(model);
        return form.Execute();
    });
}
