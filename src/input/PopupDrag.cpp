// Dragging a phrase out of a popup (the cursor popup, the tray menu, a floating
// toolbar) into another program. The drag offers the phrase's formats at once but
// makes its texts only when the target takes the drop: its macro commands are
// evaluated then, and a variable advances once per drop.

#include "core/Logger.h"
#include "input/ClipboardUtils.h"
#include "input/ExPopupMenu.h"
#include "input/MainWnd.h"
#include "model/VekPhrase.h"

#include <QMimeData>
#include <QVariant>

namespace {

class TPhraseDragData : public QMimeData {
public:
    using TRender = std::function<TCursorPopup::TDragTexts()>;
    TPhraseDragData(QStringList Formats, TRender Render) : fFormats(std::move(Formats)), fRender(std::move(Render))
    {
    }
    QStringList formats() const override { return fFormats; }
    bool hasFormat(const QString& Mime) const override { return fFormats.contains(Mime); }

protected:
    QVariant retrieveData(const QString& Mime, QMetaType Type) const override
    {
        if (!fFormats.contains(Mime))
            return {};
        // One drop makes the texts once, whatever number of formats the target reads.
        if (!fRendered) {
            fTexts = fRender();
            fRendered = true;
        }
        if (Mime == QLatin1String("text/plain"))
            return Type.id() == QMetaType::QByteArray ? QVariant(fTexts.Plain.toUtf8()) : QVariant(fTexts.Plain);
        if (Mime == MimeRichText)
            return fTexts.RTF.toUtf8();
        if (Mime == MimeHTML)
            return fTexts.HTML;
        return {};
    }

private:
    QStringList fFormats;
    TRender fRender;
    mutable bool fRendered = false;
    mutable TCursorPopup::TDragTexts fTexts;
};

}  // namespace

void TCursorPopup::BindPopupDrag(TExPopupMenu& Menu)
{
    Menu.OnDragStart = [this](TExPopupMenu*, TExMenuItem* Item, int, int, TExPopupDragType& DragType) {
        CursorPopupDragStart(Item, DragType);
    };
    // A drag that ends on a popup entry or elsewhere brings nothing more.
    Menu.OnDragEnd = [](TExPopupMenu*, TExMenuItem*, int, int, TExPopupDragType& DragType) { DragType = pdtNone; };
}

void TCursorPopup::CursorPopupDragStart(TExMenuItem* Item, TExPopupDragType& DragType)
{
    DragType = pdtNone;
    auto* item = Item ? static_cast<TCustomVekData*>(Item->Data) : nullptr;
    if (!item || !Wnd.Settings.PopupDragDrop || item->IsSW())
        return;
    if (!item->IsPhraseLike()) {
        DragType = pdtFolder;
        return;
    }
    auto* phrase = dynamic_cast<TVekPhrase*>(item);
    auto* variable = dynamic_cast<TVekVariable*>(item);
    if (!phrase && !variable)
        return;
    TExMenuItem* level = Item->ParentMenu();
    TExLevelWindow* window = level ? level->Window() : nullptr;
    if (!window || !window->View) {
        Wnd.DoLog(QStringLiteral("OLE Drag: the popup has no window to drag from"), lmPopups);
        return;
    }
    Wnd.DoLog(QStringLiteral("OLE Drag"), lmPopups);
    Wnd.Input.DragLaterData = item;
    QMimeData* data = nullptr;
    QImage picture;
    if (phrase && phrase->ViewMode() == 2 && phrase->GetGraphic(picture)) {
        // A picture goes out as a picture.
        data = new QMimeData;
        data->setImageData(picture);
    } else {
        QStringList formats{QStringLiteral("text/plain")};
        if (phrase && !phrase->RichTextField().isEmpty())
            formats << MimeRichText;
        if (phrase && !phrase->HTMLText().isEmpty())
            formats << MimeHTML;
        data = new TPhraseDragData(formats, [this] { return RenderDragText(); });
    }
    if (!window->View->StartDrag(data)) {
        Wnd.DoLog(QStringLiteral("OLE Drag: this desktop cannot drag data out of a popup"), lmPopups);
        return;
    }
    DragType = pdtItem;
}

TCursorPopup::TDragTexts TCursorPopup::RenderDragText()
{
    TDragTexts t;
    TCustomVekData* item = Wnd.Input.DragLaterData;
    if (auto* v = dynamic_cast<TVekVariable*>(item)) {
        // The value, then the variable advances.
        t.Plain = v->AsText();
        Wnd.Input.CommitPhraseData(true);
        return t;
    }
    auto* phrase = dynamic_cast<TVekPhrase*>(item);
    if (!phrase) {
        Wnd.DoLog(QStringLiteral("Drag: the dragged phrase is gone"), lmPopups);
        return t;
    }
    Wnd.Input.BeginExpansion();
    try {
        t.Plain = Wnd.Input.ExpandPlainTextMacros(phrase->GetPlainText(true));
        t.RTF = Wnd.Input.ExpandRichTextMacros(phrase->RichTextField());
        t.HTML = Wnd.Input.ExpandHTMLTextMacros(phrase->HTMLText().toUtf8());
    } catch (const std::exception& e) {
        Wnd.DoLog(QString::fromUtf8(e.what()) + QStringLiteral(" in RenderDragText\r\nErrorCode: #27"), 8);
    }
    Wnd.Input.EndExpansion();
    return t;
}
