#pragma once
// The find-and-replace dialog of the phrase manager (Edit menu, Ctrl+H): the text to
// find and its replacement, the field searched, match case and whole words, and the
// buttons Find Next, Replace, Replace All and Close. Find Next shows the item of the
// match in the tree (ShowHit); Replace replaces the match shown, then finds the next;
// a search that reached the end says so and starts again from the first item.

#include "app/FindReplace.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    TFindReplaceDlg(TFindReplace& Engine, QWidget* Parent = nullptr);

    // The item of a match is shown (selected in the tree, its frame loaded).
    std::function<void(const TFindHit&)> ShowHit;

    TFindOptions Options() const;

    void FindNext();
    void ReplaceOne();
    void ReplaceAll();

    QLineEdit* FindEdit;
    QLineEdit* ReplaceEdit;
    QComboBox* FieldCombo;
    QCheckBox* CaseCheck;
    QCheckBox* WordCheck;
    QPushButton *FindNextBtn, *ReplaceBtn, *ReplaceAllBtn, *CloseBtn;
    QLabel* StatusLbl;

private:
    void UpdateState();
    void Show(const TFindHit& Hit);
    TFindReplace& fEngine;
    TFindHit fHit;
};
