#pragma once
// The log viewer: a small always-on-top tool window that lists the lines of the
// debug log as they are written, filtered by the eleven message categories. It keeps
// the last MaxLines lines only, and no more than MaxBytes of their text (the log file
// keeps every line), so a flood of messages cannot fill the memory.

#include "core/Logger.h"

#include <QAbstractScrollArea>
#include <QPair>
#include <QWidget>
#include <array>
#include <deque>
#include <memory>

class QCheckBox;
class QPushButton;
class QFrame;

// The list of the viewer: lines of one height, kept in order in a ring, the newest at
// the end. Adding a line at the end or taking the oldest from the front costs the same
// however many are listed: the list never lays out its lines, it only paints the few
// in view, and it settles its scroll bars once for all the lines of one pass of the
// event loop. While it is hidden it only keeps the lines: it measures them and settles
// when it shows.
class TLogList : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The most characters of a line that are measured and painted; a longer line is
    // copied whole.
    static constexpr qsizetype ShownChars = 4096;

    explicit TLogList(QWidget* Parent = nullptr);

    int Count() const { return int(fLines.size()); }
    const QString& Line(int Row) const { return fLines[size_t(Row)]; }
    void Append(const QString& S);
    // Takes the oldest line away; the lines in view stay in view.
    void RemoveFirst();
    void Clear();

    // The current (selected) line, -1 when there is none.
    int CurrentRow() const { return fCurrent; }
    void SetCurrentRow(int Row);
    // Makes the newest line the current one and shows it once the event loop passes.
    void ShowNewest();
    // Where a line lies in the viewport (also when it is out of view).
    QRect LineRect(int Row) const;
    // Copies the current line to the clipboard.
    void CopyCurrent() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // The width a line needs, its margins included.
    int LineWidth(const QString& S) const;
    // Asks for one settling at the next pass of the event loop.
    void Touch();
    // Takes the line height from the font and finds the widest listed line.
    void Measure();
    // Sets the scroll bars' ranges, keeps the view on its lines or on the newest one,
    // and repaints.
    void Settle();
    void SetScrollRanges();
    // The lines the view shows whole.
    int VisibleRows() const;
    void ScrollTo(int Row);

    std::deque<QString> fLines;
    int fCurrent = -1;
    int fLineHeight = 0;
    int fLineWidth = 0;    // the widest listed line
    bool fWidthStale = true; // not measured since lines were listed hidden, or the font changed
    int fRemoved = 0;      // lines taken from the front since the last settling
    bool fPending = false; // a settling is asked for
    bool fFollow = false;  // the settling shows the newest line
};

class TLogForm : public QWidget, public TLogViewer {
    Q_OBJECT
public:
    static constexpr int MaxLines = 10000;
    // The most text the kept lines hold together (two bytes a character).
    static constexpr qint64 MaxBytes = qint64(8) * 1024 * 1024;

    // Installs itself as the logger's viewer; the destructor removes it again.
    explicit TLogForm(QWidget* Parent = nullptr);
    ~TLogForm() override;

    // Stores a line and lists it when its category is shown; the oldest lines go
    // when MaxLines are kept or their text would pass MaxBytes.
    void AddMsg(const QString& S, int AType) override;
    void ShowViewer() override;
    void HideViewer() override;
    quintptr ViewerHandle() const override;

    static QString CategoryCaption(int Category);

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    TLogList* List = nullptr;
    QPushButton* ClearBtn = nullptr;
    std::array<QCheckBox*, LogMsgTypeCount> CheckAr{};
    std::array<bool, LogMsgTypeCount> ShowAr{};
    std::deque<QPair<QString, int>> Messages;
    // The bytes of the kept lines' text.
    qint64 KeptBytes() const { return fKeptBytes; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CategoryClicked(QCheckBox* Box);
    void ClearClicked();
    void Relist();

    // Modifiers of the input that clicked a box (Ctrl shows its category alone).
    Qt::KeyboardModifiers fClickModifiers;
    qint64 fKeptBytes = 0;
};

// The logger's viewer until the user first opens it: keeps the lines as the form would
// (the same limits) without building the window, which costs the start of the program
// several milliseconds. The first ShowViewer makes the form, hands it the kept lines,
// and the form is the viewer from then on.
class TLogFormOnDemand : public TLogViewer {
public:
    // Installs itself as the logger's viewer; the destructor removes whichever of the
    // two is the viewer.
    TLogFormOnDemand();
    ~TLogFormOnDemand() override;
    TLogFormOnDemand(const TLogFormOnDemand&) = delete;
    TLogFormOnDemand& operator=(const TLogFormOnDemand&) = delete;

    void AddMsg(const QString& S, int AType) override;
    void ShowViewer() override;
    void HideViewer() override;
    quintptr ViewerHandle() const override;

    // The form, once made.
    TLogForm* Form() const { return fForm.get(); }

private:
    std::unique_ptr<TLogForm> fForm;
    std::deque<QPair<QString, int>> fLines;
    qint64 fKeptBytes = 0;
};
