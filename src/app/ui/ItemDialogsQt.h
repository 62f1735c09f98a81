#pragma once
// The item commands' questions as windows: message boxes and notices of the program's
// dialog module, and three small dialogs of their own (generate a field, delete phrases
// by length, the texts a folder adds).

#include "app/ItemDialogs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TItemDialogsQt : public IItemDialogs {
public:
    explicit TItemDialogsQt(QWidget* Parent = nullptr) : fParent(Parent) {}
    bool Confirm(int TextNo, int CaptionNo) override;
    int Notice(int Row) override;
    void Inform(const QString& Text, int CaptionNo) override;
    void Error(const QString& Text, int CaptionNo) override;
    bool AskScope(bool& Recurse) override;
    bool AskLine(int CaptionNo, int PromptNo, QString& Value) override;
    QString AskInsertText(bool MultiLine) override;
    bool AskGenerate(TGenerateOptions& Options) override;
    bool AskLengthRange(int& From, int& To) override;
    bool AskTextAdds(QString& Left, QString& Right) override;
    QString ChoosePicture() override;

private:
    QWidget* fParent;
};

// Generates a field from another field, with a preview on a sample text.
class TGenAtextDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGenAtextDlg(QWidget* Parent = nullptr);
    // Caption and sources for the target field; CurrentDescription names the item.
    void SetMode(int Target, const QString& CurrentDescription);
    TGenerateOptions Options() const;

    QComboBox* SourceCombo = nullptr;
    QSpinBox* FirstEdit = nullptr;
    QComboBox* ModeCombo = nullptr;
    QSpinBox* LastEdit = nullptr;
    QRadioButton* AppendRadio = nullptr;
    QRadioButton* ReplaceRadio = nullptr;
    QLabel* PhraseLbl = nullptr;
    QLabel* AtextLbl = nullptr;

private:
    void UpdatePreview();
    int fTarget = 2;
    QString fDescription;
};

// From and to lengths (0 to 99999) of the phrases to delete.
class TRemPhDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRemPhDlg(QWidget* Parent = nullptr);
    QSpinBox* FromEdit = nullptr;
    QSpinBox* EndEdit = nullptr;
};

// The texts a folder adds before and after each of its phrases.
class TAddsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddsDlg(QWidget* Parent = nullptr);
    QLineEdit* LeftAddEdit = nullptr;
    QLineEdit* RightAddEdit = nullptr;
};
