#pragma once
// The editor frame of an automatic list (clipboard cache, last used phrases,
// autocorrect, last sentences): how the whole list is triggered, as the variable frame
// edits a variable's trigger, whether it is switched on, and its list options.

#include "app/ui/frames/VarFrame.h"

class QGroupBox;
class QPushButton;
class TExtendedFile;

class TExtendedFrame : public TVarFrame {
    Q_OBJECT
public:
    explicit TExtendedFrame(QWidget* Parent = nullptr);

    bool Accepts(const TCustomVekData* Data) const override;
    void UpdateControls() override;
    void Translate() override;

    QGroupBox* OptGroup = nullptr;
    QCheckBox *ClearCheck = nullptr, *DoFormatedCheck = nullptr, *TrimCheck = nullptr;
    QLabel *MaxLbl = nullptr, *MinACLengthLbl = nullptr, *MinACLengthLbl2 = nullptr, *MinACCountLbl = nullptr,
           *MinACCountLbl2 = nullptr, *LSLengthLbl1 = nullptr, *LSLengthLbl2 = nullptr, *EndisLbl = nullptr;
    TStdSpinEdit *MaxEdit = nullptr, *MinACLengthEdit = nullptr, *MinACCountEdit = nullptr, *LSLengthEdit = nullptr;
    QPushButton* EnDisBtn = nullptr;

protected:
    void LoadFields() override;
    void SaveFields() override;
    const TCustomVekFolder* ActiveFolder() const override;

private:
    TExtendedFile* List() const;
};
