#include "app/ui/frames/VekFrame.h"

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "model/VekData.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

QString FrameCaption(int Id, const char* English)
{
    const QString text = FTLanguage().GetCaption(Id, QString());
    return text.isEmpty() ? QString::fromUtf8(English) : text;
}

TVekFrame::TVekFrame(QWidget* Parent) : QWidget(Parent)
{
    hide();
}

void TVekFrame::LoadData(TCustomVekData* Data, TVekUpdateType LoadType)
{
    if (!Data || !Accepts(Data))
        return;
    SkipCheck = true;
    curData = Data;
    try {
        if (fDescEdit)
            fDescEdit->setText(Data->Description());
        if (LoadType != VekUpdateTypes::Description) {
            LoadFields();
            UpdateControls();
        }
    } catch (const std::exception& E) {
        Logger().Add(QStringLiteral("Editor frame not loaded: %1").arg(QString::fromUtf8(E.what())), true, lmExceptions);
    }
    show();
    SkipCheck = false;
}

void TVekFrame::SaveData()
{
    // An item the user may not change is left alone, not half written.
    if (!curData || !Accepts(curData) || !curData->CheckCanChange(false, false))
        return;
    if (fDescEdit)
        curData->SetDescription(fDescEdit->text());
    SaveFields();
    curData->SaveAllSQL();
}

void TVekFrame::SetDescEdit(QLineEdit* Edit)
{
    fDescEdit = Edit;
    Edit->setObjectName(QStringLiteral("DescEdit"));
    WatchFocus(Edit);
    connect(Edit, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (!SkipCheck && curData)
            curData->SetDescription(Text);
    });
}

QLabel* TVekFrame::AddDescriptionRow(QBoxLayout* Layout)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("DescLbl"));
    auto* desc = new QLineEdit(this);
    SetDescEdit(desc);
    label->setBuddy(desc);
    row->addWidget(label);
    row->addWidget(desc, 1);
    Layout->addLayout(row);
    return label;
}

void TVekFrame::WatchFocus(QWidget* Control)
{
    Control->installEventFilter(this);
}

bool TVekFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::FocusIn && Events.OnCtrlEnter)
        Events.OnCtrlEnter(Watched);
    else if (Event->type() == QEvent::FocusOut && Events.OnCtrlExit)
        Events.OnCtrlExit(Watched);
    return QWidget::eventFilter(Watched, Event);
}
