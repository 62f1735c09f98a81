#include "app/ui/ManagerHolder.h"

#include "app/ui/ManagerWindow.h"

#include <utility>

TManagerHolder::TManagerHolder(QString DocumentsFolder) : fDocumentsFolder(std::move(DocumentsFolder)) {}

TManagerHolder::~TManagerHolder() = default;

TManagerWindow& TManagerHolder::Window() const
{
    if (fWindow)
        return *fWindow;
    auto* self = const_cast<TManagerHolder*>(this);
    fWindow = std::make_unique<TManagerWindow>();
    TManagerWindow& w = *fWindow;
    w.TranslateTexts(fDocumentsFolder);
    // The shell's handlers are the holder's: the shell may set them at any time.
    w.OnCloseRequest = [self] {
        if (self->OnCloseRequest)
            self->OnCloseRequest();
    };
    w.OnExit = [self] {
        if (self->OnExit)
            self->OnExit();
    };
    w.OnShownChanged = [self](bool Shown) {
        if (self->OnShownChanged)
            self->OnShownChanged(Shown);
    };
    w.OnPlaceOnDesktop = [self](TCustomVekData* Item) {
        if (self->OnPlaceOnDesktop)
            self->OnPlaceOnDesktop(Item);
    };
    w.HasToolbar = [self](const TCustomVekData* Folder) { return self->HasToolbar && self->HasToolbar(Folder); };
    w.OnCommitted = [self] {
        if (self->OnCommitted)
            self->OnCommitted();
    };
    // What the shell told the window before it existed, in the order the shell tells it.
    if (fPlacementSet)
        w.SetPlacement(fBounds, fMaximized, fMinimumSize);
    w.SetSplitterPercent(fSplitPercent);
    w.SetCaption(fCaption);
    if (fStatusSet)
        w.SetStatusText(fStatus);
    w.SetWindowEnabled(fEnabled);
    if (fAttached)
        w.AttachPhraseData(fAttached);
    return w;
}

void TManagerHolder::OpenMain()
{
    Window().OpenMain();
}

void TManagerHolder::HideMain()
{
    // A window that was never made is not on show.
    if (fWindow)
        fWindow->HideMain();
}

bool TManagerHolder::IsShown() const
{
    return fWindow && fWindow->IsShown();
}

void TManagerHolder::BringToFront()
{
    if (fWindow)
        fWindow->BringToFront();
}

void TManagerHolder::SetCaption(const QString& Text)
{
    fCaption = Text;
    if (fWindow)
        fWindow->SetCaption(Text);
}

void TManagerHolder::SetStatusText(const QString& Text)
{
    fStatus = Text;
    fStatusSet = true;
    if (fWindow)
        fWindow->SetStatusText(Text);
}

void TManagerHolder::SetWindowEnabled(bool Enabled)
{
    fEnabled = Enabled;
    if (fWindow)
        fWindow->SetWindowEnabled(Enabled);
}

void TManagerHolder::SetPlacement(const QRect& Bounds, bool Maximized, const QSize& MinimumSize)
{
    fPlacementSet = true;
    fBounds = Bounds;
    fMaximized = Maximized;
    fMinimumSize = MinimumSize;
    if (fWindow)
        fWindow->SetPlacement(Bounds, Maximized, MinimumSize);
}

TWindowBounds TManagerHolder::NormalBounds() const
{
    if (fWindow)
        return fWindow->NormalBounds();
    // As the window would be placed: the bounds given, never below its smallest size.
    QRect r = fBounds.isValid() ? fBounds : QRect(QPoint(0, 0), TManagerWindow::DefaultSize);
    r.setSize(r.size().expandedTo(fMinimumSize));
    return TWindowBounds{r.left(), r.top(), r.width(), r.height()};
}

bool TManagerHolder::IsMaximized() const
{
    return fWindow ? fWindow->IsMaximized() : fMaximized;
}

QString TManagerHolder::FindControl(const QStringList& Path) const
{
    return Window().FindControl(Path);
}

void TManagerHolder::OperateControl(const QStringList& Path, bool Value)
{
    Window().OperateControl(Path, Value);
}

QString TManagerHolder::ComponentName() const
{
    return TManagerWindow::FormName();
}

void TManagerHolder::AttachPhraseData(TvekMWnd4* Window)
{
    fAttached = Window;
    if (fWindow)
        fWindow->AttachPhraseData(Window);
    else if (!Window)
        TManagerWindow::SelectWhenShown(nullptr); // the data go: so does a selection waiting in them
}

void TManagerHolder::SetSplitterPercent(double Percent)
{
    fSplitPercent = Percent;
    if (fWindow)
        fWindow->SetSplitterPercent(Percent);
}

double TManagerHolder::SplitterPercent() const
{
    return fWindow ? fWindow->SplitterPercent() : fSplitPercent;
}

void TManagerHolder::RefreshControls()
{
    if (fWindow)
        fWindow->RefreshControls();
}

void TManagerHolder::ShowItem(TCustomVekData* Item)
{
    Window().ShowItem(Item);
}

TCustomVekData* TManagerHolder::SelectedItem() const
{
    return fWindow ? fWindow->SelectedItem() : nullptr;
}

QRect TManagerHolder::ItemScreenRect(TCustomVekData* Item) const
{
    return fWindow ? fWindow->ItemScreenRect(Item) : QRect();
}

bool TManagerHolder::NewPhraseWizard(TCustomVekData* Data, const QString& RichText)
{
    return Window().NewPhraseWizard(Data, RichText);
}

bool TManagerHolder::ShowPhraseGuideBubble(const QRect& Rect, const QString& Text)
{
    // Only the phrase frame on show has a guide.
    return fWindow && fWindow->ShowPhraseGuideBubble(Rect, Text);
}

bool TManagerHolder::FrameDoHotkey(std::uint16_t Hotkey)
{
    return fWindow && fWindow->FrameDoHotkey(Hotkey);
}
