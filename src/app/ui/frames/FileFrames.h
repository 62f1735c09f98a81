#pragma once
// The editor frames of phrase files (the main file and the other phrase files), of
// folders and of separators. The file and folder frames edit the autotext that opens a
// whole file or folder as a popup and its confirmation mode; the folder frame also
// edits the description. The separator frame has nothing to edit.

#include "app/ui/frames/VekFrame.h"

class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class TVekData;

// Sets the trigger options of Item to confirmation entry Entry (0 none, 1 after a
// word-ending character, 2 after confirmation); any other entry changes nothing.
void SetSimpleTriggerEntry(TVekData* Item, int Entry);
// The entry that Item's trigger options show (3 for options no entry stands for).
int SimpleTriggerEntry(const TVekData* Item);

// The description, the autotext and the three-entry confirmation combo shared by the
// file and the folder frame.
class TTriggerFrame : public TVekFrame {
    Q_OBJECT
public:
    explicit TTriggerFrame(bool DescriptionEditable, QWidget* Parent = nullptr);
    void Translate() override;

protected:
    void LoadFields() override;
    void SaveFields() override;

    QLabel* fDescLbl = nullptr;
    QLabel* fAbbrevLabel = nullptr;
    QLineEdit* fAbbrevEdit = nullptr;
    QComboBox* fSimpleCombo = nullptr;
    // The batch text menus: of the description (folders) and of the autotext.
    QToolButton* fDescMenuBtn = nullptr;
    QToolButton* fAbbrevMenuBtn = nullptr;

private:
    QToolButton* BatchButton(const char* Name, const QList<const char*>& Entries, int Field);
};

// Data types 1 (main file) and 2 (phrase file): the description is shown, not edited.
class TFileFrame : public TTriggerFrame {
    Q_OBJECT
public:
    explicit TFileFrame(QWidget* Parent = nullptr);
    bool Accepts(const TCustomVekData* Data) const override;
};

// Data type 3.
class TFolderFrame : public TTriggerFrame {
    Q_OBJECT
public:
    explicit TFolderFrame(QWidget* Parent = nullptr);
    bool Accepts(const TCustomVekData* Data) const override;
    void Translate() override
    {
        TTriggerFrame::Translate();
        UpdateControls();
    }
};

// Data type 6: nothing to edit; keeps its item when the window detaches frames.
class TSepFrame : public TVekFrame {
    Q_OBJECT
public:
    explicit TSepFrame(QWidget* Parent = nullptr);
    bool Accepts(const TCustomVekData* Data) const override;
    void SaveData() override {}
    bool KeepsItemOnDetach() const override { return true; }
};

// Makes the file, folder and separator frames and registers them with Register
// (data type and frame).
template <typename F>
void CreateFileFolderFrames(F&& Register)
{
    Register(1, new TFileFrame);
    Register(2, new TFileFrame);
    Register(3, new TFolderFrame);
    Register(6, new TSepFrame);
}
