#pragma once
// Small helpers shared by the insert-macro dialogs: named controls, memo texts and
// the previews that run a command routine.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

class QComboBox;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

template <class W>
W* Named(W* Widget, const char* Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

QPlainTextEdit* MakeMemo(QWidget* Parent, const char* Name);
QSpinBox* MakeNumber(QWidget* Parent, const char* Name, int Min, int Max, int Start);
// A drop-down list whose items take the texts Tag, Tag + 1, ...
QComboBox* MakeList(QWidget* Parent, const char* Name, int Tag, const QStringList& Items);

// A memo's text with its lines joined by CR LF.
QString MemoText(const QPlainTextEdit* Memo);
// A memo's lines, each followed by CR LF.
QString MemoLinesText(const QPlainTextEdit* Memo);
// Sets a memo's text (CR LF or LF line breaks).
void SetMemoText(QPlainTextEdit* Memo, const QString& Text);

// Options ("-name " and value) joined with a blank between them, each only when its
// value is not empty.
QString JoinOptions(std::initializer_list<std::pair<const char*, QString>> Options);

// Text number Id without accelerator marks, English when the language lacks it.
QString Translated(int Id, const char* English);

// The titles of the visible top-level windows that have one, each once, in the
// desktop's order, read up to 260 characters.
QStringList VisibleWindowTitles();

// The result of a command routine on Arguments, empty when it fails.
QString RunCommand(const QString& Keyword, const QString& Arguments);
