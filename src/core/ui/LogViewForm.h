#pragma once
// The log viewer: a small always-on-top tool window that lists the lines of the
// debug log as they are written, filtered by the eleven message categories. It keeps
// the last MaxLines lines only, and no more than MaxBytes of their text (the log file
// keeps every line), so a flood of messages cannot fill the memory.

#include "core/Logger.h"

#include <QPair>
#include <deque>
#include <QWidget>
#include <array>

class QCheckBox;
class QListWidget;
class QPushButton;
class QFrame;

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
    QListWidget* List = nullptr;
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
    // Lists one line at the end of the list.
    void ListLine(const QString& S);
    // Makes the newest listed line the current one and shows it.
    void FollowNewest();

    // Modifiers of the input that clicked a box (Ctrl shows its category alone).
    Qt::KeyboardModifiers fClickModifiers;
    qint64 fKeptBytes = 0;
    bool fFollowPending = false; // the list shows the newest line at the next pass
    int fLineWidth = 0;          // the widest listed line
};
