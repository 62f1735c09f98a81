#include "core/ui/LogViewForm.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char* const kCaptions[LogMsgTypeCount] = {"General", "Data",       "Popups",     "Keys",
                                                "AutoLearn", "Clipboard", "UI",         "Stats",
                                                "Exceptions", "Caret",    "Windows"};
}  // namespace

QString TLogForm::CategoryCaption(int Category)
{
    return Category >= 0 && Category < LogMsgTypeCount ? QString::fromLatin1(kCaptions[Category])
                                                       : QString();
}

TLogForm::TLogForm(QWidget* Parent) : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LogForm"));
    setWindowTitle(QStringLiteral("Log viewer"));
    ShowAr.fill(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(105);
    auto* grid = new QGridLayout(Panel1);
    // Three columns of four, four and three boxes.
    for (int i = 0; i < LogMsgTypeCount; ++i) {
        auto* box = new QCheckBox(CategoryCaption(i), Panel1);
        box->setObjectName(QStringLiteral("Dbg%1").arg(i + 1));
        box->setProperty("Category", i);
        box->setChecked(true);
        grid->addWidget(box, i % 4, i / 4);
        CheckAr[i] = box;
        box->installEventFilter(this);
        connect(box, &QCheckBox::clicked, this, [this, box] { CategoryClicked(box); });
    }

    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("List"));
    // One size for every line (the list takes its newest line's): a new line then costs
    // the same however many are listed.
    List->setUniformItemSizes(true);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    auto* bottom = new QHBoxLayout(Panel2);
    ClearBtn = new QPushButton(QStringLiteral("Clear"), Panel2);
    ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
    bottom->addWidget(ClearBtn);
    bottom->addStretch();
    connect(ClearBtn, &QPushButton::clicked, this, &TLogForm::ClearClicked);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(List, 1);
    layout->addWidget(Panel2);

    resize(482, 359);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Logger().SetViewer(this);
}

TLogForm::~TLogForm()
{
    if (Logger().Viewer() == this)
        Logger().SetViewer(nullptr);
}

void TLogForm::AddMsg(const QString& S, int AType)
{
    // Categories beyond the eleven are filed with the general ones.
    const int type = AType >= 0 && AType < LogMsgTypeCount ? AType : lmGeneral;
    const qint64 bytes = qint64(S.size()) * qint64(sizeof(QChar));
    while (!Messages.empty() &&
           (Messages.size() >= size_t(MaxLines) || fKeptBytes + bytes > MaxBytes)) {
        // The oldest kept line is listed first when its category is shown.
        if (ShowAr[Messages.front().second] && List->count() > 0)
            delete List->takeItem(0);
        fKeptBytes -= qint64(Messages.front().first.size()) * qint64(sizeof(QChar));
        Messages.pop_front();
    }
    Messages.push_back({S, type});
    fKeptBytes += bytes;
    if (ShowAr[type]) {
        ListLine(S);
        FollowNewest();
    }
}

void TLogForm::ListLine(const QString& S)
{
    // Every line is as wide as the widest one listed (the newest carries that width
    // for all), so that none is cut; the list never measures its lines itself.
    auto* item = new QListWidgetItem(S);
    const QFontMetrics metrics(List->font());
    fLineWidth = std::max(fLineWidth, metrics.horizontalAdvance(S) + 2 * metrics.averageCharWidth());
    item->setSizeHint(QSize(fLineWidth, metrics.height() + 2));
    List->addItem(item);
}

void TLogForm::FollowNewest()
{
    if (List->count() == 0)
        return;
    // The newest line is the current one at once; the list is told (and scrolls to
    // it) once for all the lines of one pass of the event loop, not for each line,
    // which would lay out the whole list every time.
    {
        const QSignalBlocker quiet(List->selectionModel());
        List->setCurrentRow(List->count() - 1);
    }
    if (fFollowPending)
        return;
    fFollowPending = true;
    QTimer::singleShot(0, this, [this] {
        fFollowPending = false;
        if (List->count() == 0)
            return;
        List->scrollToBottom();
        List->viewport()->update();
    });
}

void TLogForm::ShowViewer()
{
    show();
    raise();
}

void TLogForm::HideViewer() { hide(); }

quintptr TLogForm::ViewerHandle() const { return quintptr(internalWinId()); }

void TLogForm::CategoryClicked(QCheckBox* Box)
{
    const int category = Box->property("Category").toInt();
    // Ctrl+click shows the clicked category alone.
    if (fClickModifiers & Qt::ControlModifier) {
        Box->setChecked(true);
        for (int i = 0; i < LogMsgTypeCount; ++i)
            if (i != category) {
                ShowAr[i] = false;
                CheckAr[i]->setChecked(false);
            }
    }
    ShowAr[category] = Box->isChecked();
    Relist();
}

bool TLogForm::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        fClickModifiers = static_cast<QInputEvent*>(Event)->modifiers();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TLogForm::Relist()
{
    List->clear();
    fLineWidth = 0;
    for (const auto& m : Messages)
        if (ShowAr[m.second])
            ListLine(m.first);
    FollowNewest();
}

void TLogForm::ClearClicked()
{
    Messages.clear();
    fKeptBytes = 0;
    List->clear();
    fLineWidth = 0;
}
