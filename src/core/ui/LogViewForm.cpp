#include "core/ui/LogViewForm.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char* const kCaptions[LogMsgTypeCount] = {"General", "Data",       "Popups",     "Keys",
                                                "AutoLearn", "Clipboard", "UI",         "Stats",
                                                "Exceptions", "Caret",    "Windows"};
}  // namespace

// ---- The list ---------------------------------------------------------------------------------

TLogList::TLogList(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

int TLogList::LineWidth(const QString& S) const
{
    const QFontMetrics metrics = fontMetrics();
    return metrics.horizontalAdvance(S, int(std::min(S.size(), ShownChars))) + 2 * metrics.averageCharWidth();
}

void TLogList::Append(const QString& S)
{
    fLines.push_back(S);
    // Every line is as wide as the widest one listed, so that none is cut. A hidden
    // list (the debug log's, most of the time) measures its lines when it shows.
    if (isVisible())
        fLineWidth = std::max(fLineWidth, LineWidth(S));
    else
        fWidthStale = true;
    Touch();
}

void TLogList::RemoveFirst()
{
    if (fLines.empty())
        return;
    fLines.pop_front();
    if (fCurrent >= 0)
        --fCurrent;
    ++fRemoved;
    Touch();
}

void TLogList::Clear()
{
    fLines.clear();
    fCurrent = -1;
    fLineWidth = 0;
    fRemoved = 0;
    fFollow = false;
    SetScrollRanges();
    viewport()->update();
}

void TLogList::SetCurrentRow(int Row)
{
    if (Row < -1 || Row >= Count() || Row == fCurrent)
        return;
    fCurrent = Row;
    viewport()->update();
}

void TLogList::ShowNewest()
{
    if (fLines.empty())
        return;
    fCurrent = Count() - 1;
    fFollow = true;
    Touch();
}

QRect TLogList::LineRect(int Row) const
{
    return QRect(-horizontalScrollBar()->value(), (Row - verticalScrollBar()->value()) * fLineHeight,
                 std::max(fLineWidth, viewport()->width()), fLineHeight);
}

void TLogList::CopyCurrent() const
{
    if (fCurrent >= 0)
        QGuiApplication::clipboard()->setText(Line(fCurrent));
}

void TLogList::Touch()
{
    // A hidden list settles when it shows.
    if (fPending || !isVisible())
        return;
    fPending = true;
    QTimer::singleShot(0, this, [this] { Settle(); });
}

void TLogList::Settle()
{
    fPending = false;
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    SetScrollRanges();
    if (fFollow)
        bar->setValue(bar->maximum());
    else if (fRemoved > 0)
        bar->setValue(before - fRemoved);
    fFollow = false;
    fRemoved = 0;
    viewport()->update();
}

void TLogList::SetScrollRanges()
{
    // The list scrolls by whole lines, the top one never cut.
    const QSize view = viewport()->size();
    const int rows = VisibleRows();
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setRange(0, std::max(0, Count() - rows));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, fLineWidth - view.width()));
}

int TLogList::VisibleRows() const
{
    return std::max(1, viewport()->height() / std::max(1, fLineHeight));
}

void TLogList::ScrollTo(int Row)
{
    SetScrollRanges();
    QScrollBar* bar = verticalScrollBar();
    if (Row < bar->value())
        bar->setValue(Row);
    else if (Row >= bar->value() + VisibleRows())
        bar->setValue(Row - VisibleRows() + 1);
}

void TLogList::paintEvent(QPaintEvent*)
{
    if (fLines.empty() || fLineHeight <= 0)
        return;
    QPainter painter(viewport());
    const int first = std::max(0, verticalScrollBar()->value());
    const int last = std::min(Count() - 1, first + viewport()->height() / fLineHeight);
    const int margin = fontMetrics().averageCharWidth();
    const QPalette& colours = palette();
    for (int row = first; row <= last; ++row) {
        const QRect rect = LineRect(row);
        if (row == fCurrent) {
            painter.fillRect(rect, colours.brush(QPalette::Highlight));
            painter.setPen(colours.color(QPalette::HighlightedText));
        } else {
            painter.setPen(colours.color(QPalette::Text));
        }
        const QString& line = Line(row);
        painter.drawText(rect.adjusted(margin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         line.size() > ShownChars ? line.left(ShownChars) : line);
    }
}

void TLogList::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    const bool newest = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    SetScrollRanges();
    if (newest)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TLogList::changeEvent(QEvent* Event)
{
    QAbstractScrollArea::changeEvent(Event);
    if (Event->type() != QEvent::FontChange)
        return;
    fWidthStale = true;
    if (isVisible())
        Measure();
    SetScrollRanges();
    viewport()->update();
}

void TLogList::Measure()
{
    // The first use of a font reads the system's font database: a list that never
    // shows never pays for it.
    const QFontMetrics metrics = fontMetrics();
    fLineHeight = metrics.height() + 2;
    horizontalScrollBar()->setSingleStep(metrics.averageCharWidth() * 4);
    fWidthStale = false;
    fLineWidth = 0;
    for (const QString& line : fLines)
        fLineWidth = std::max(fLineWidth, LineWidth(line));
}

void TLogList::showEvent(QShowEvent* Event)
{
    QAbstractScrollArea::showEvent(Event);
    if (fWidthStale)
        Measure();
    Settle();
}

void TLogList::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || fLineHeight <= 0)
        return QAbstractScrollArea::mousePressEvent(Event);
    const int row = int(Event->position().y()) / fLineHeight + verticalScrollBar()->value();
    if (row < Count())
        SetCurrentRow(row);
}

void TLogList::keyPressEvent(QKeyEvent* Event)
{
    if (Event->matches(QKeySequence::Copy)) {
        CopyCurrent();
        return;
    }
    const int page = VisibleRows();
    int row = fCurrent;
    switch (Event->key()) {
    case Qt::Key_Up: row -= 1; break;
    case Qt::Key_Down: row += 1; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row += page; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = Count() - 1; break;
    default: return QAbstractScrollArea::keyPressEvent(Event);
    }
    if (fLines.empty())
        return;
    row = std::clamp(row, 0, Count() - 1);
    SetCurrentRow(row);
    ScrollTo(row);
}

// ---- The window -------------------------------------------------------------------------------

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

    List = new TLogList(this);
    List->setObjectName(QStringLiteral("List"));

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
        if (ShowAr[Messages.front().second])
            List->RemoveFirst();
        fKeptBytes -= qint64(Messages.front().first.size()) * qint64(sizeof(QChar));
        Messages.pop_front();
    }
    Messages.push_back({S, type});
    fKeptBytes += bytes;
    if (ShowAr[type]) {
        List->Append(S);
        List->ShowNewest();
    }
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
    List->Clear();
    for (const auto& m : Messages)
        if (ShowAr[m.second])
            List->Append(m.first);
    List->ShowNewest();
}

void TLogForm::ClearClicked()
{
    Messages.clear();
    fKeptBytes = 0;
    List->Clear();
}

TLogFormOnDemand::TLogFormOnDemand()
{
    Logger().SetViewer(this);
}

TLogFormOnDemand::~TLogFormOnDemand()
{
    fForm.reset(); // takes itself away as the viewer
    if (Logger().Viewer() == this)
        Logger().SetViewer(nullptr);
}

void TLogFormOnDemand::AddMsg(const QString& S, int AType)
{
    if (fForm) {
        fForm->AddMsg(S, AType);
        return;
    }
    const qint64 bytes = qint64(S.size()) * qint64(sizeof(QChar));
    while (!fLines.empty() && (fLines.size() >= size_t(TLogForm::MaxLines) || fKeptBytes + bytes > TLogForm::MaxBytes)) {
        fKeptBytes -= qint64(fLines.front().first.size()) * qint64(sizeof(QChar));
        fLines.pop_front();
    }
    fLines.push_back({S, AType});
    fKeptBytes += bytes;
}

void TLogFormOnDemand::ShowViewer()
{
    if (!fForm) {
        fForm = std::make_unique<TLogForm>();
        for (const auto& [text, type] : fLines)
            fForm->AddMsg(text, type);
        fLines.clear();
        fKeptBytes = 0;
    }
    fForm->ShowViewer();
}

void TLogFormOnDemand::HideViewer()
{
    if (fForm)
        fForm->HideViewer();
}

quintptr TLogFormOnDemand::ViewerHandle() const
{
    return fForm ? fForm->ViewerHandle() : 0;
}
