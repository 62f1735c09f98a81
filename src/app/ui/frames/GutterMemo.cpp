#include "app/ui/frames/GutterMemo.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>

namespace {

class TGutterArea : public QWidget {
public:
    explicit TGutterArea(TGutterMemo* Memo) : QWidget(Memo), fMemo(Memo) {}
    QSize sizeHint() const override { return QSize(fMemo->GutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* Event) override { fMemo->PaintGutter(Event); }

private:
    TGutterMemo* fMemo;
};

}  // namespace

TGutterMemo::TGutterMemo(QWidget* Parent) : QPlainTextEdit(Parent), fGutter(new TGutterArea(this))
{
    fGutter->setObjectName(QStringLiteral("Gutter"));
    fGutter->hide();
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &TGutterMemo::UpdateGutter);
}

int TGutterMemo::GutterWidth() const
{
    if (!fGutterVisible)
        return 0;
    const int digits = int(QString::number(std::max(1, blockCount())).size());
    return GutterLeftOffset + fontMetrics().horizontalAdvance(u'9') * std::max(2, digits) + 6;
}

void TGutterMemo::SetGutterVisible(bool Value)
{
    if (Value == fGutterVisible)
        return;
    fGutterVisible = Value;
    fGutter->setVisible(Value);
    UpdateGutterWidth();
}

void TGutterMemo::UpdateGutterWidth()
{
    setViewportMargins(GutterWidth(), 0, 0, 0);
    const QRect cr = contentsRect();
    fGutter->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
}

void TGutterMemo::UpdateGutter(const QRect& Rect, int Dy)
{
    if (!fGutterVisible)
        return;
    if (Dy)
        fGutter->scroll(0, Dy);
    else
        fGutter->update(0, Rect.y(), fGutter->width(), Rect.height());
}

void TGutterMemo::resizeEvent(QResizeEvent* Event)
{
    QPlainTextEdit::resizeEvent(Event);
    UpdateGutterWidth();
}

void TGutterMemo::PaintGutter(QPaintEvent* Event)
{
    QPainter p(fGutter);
    p.fillRect(Event->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.setFont(font());
    const int right = fGutter->width() - 3;
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= Event->rect().bottom()) {
        const int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= Event->rect().top())
            p.drawText(GutterLeftOffset, top, right - GutterLeftOffset, lineHeight, Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
        block = block.next();
        top = bottom;
    }
}
