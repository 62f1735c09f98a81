#pragma once
// A plain-text editor with a gutter of line numbers on its left: the gutter is as wide
// as the largest number needs (plus its left offset of 4 pixels) and hidden until it
// is switched on.

#include <QPlainTextEdit>

class TGutterMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TGutterMemo(QWidget* Parent = nullptr);

    bool GutterVisible() const { return fGutterVisible; }
    void SetGutterVisible(bool Value);
    // The gutter's width in pixels (0 while hidden).
    int GutterWidth() const;
    // The gutter widget itself (presses on it are presses in the gutter).
    QWidget* Gutter() const { return fGutter; }
    static constexpr int GutterLeftOffset = 4;

    // Paints the numbers of the visible lines (the gutter's paint event).
    void PaintGutter(class QPaintEvent* Event);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void UpdateGutterWidth();
    void UpdateGutter(const QRect& Rect, int Dy);

    QWidget* fGutter;
    bool fGutterVisible = false;
};
