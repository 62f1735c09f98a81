#include "app/ui/ManagerDragDrop.h"
#include "core/SaveFile.h"

#include "app/PhraseTreeModel.h"
#include "app/RtfDocument.h"
#include "app/Shell.h"
#include "app/ui/ManagerItemCommands.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/frames/VekFrame.h"
#include "core/Folders.h"
#include "input/ClipboardUtils.h"
#include "input/MainWnd.h"
#include "model/ExtendedFile.h"
#include "model/ItemArchive.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QBuffer>
#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <QUrl>

const QString MimeTreeItems = QStringLiteral("application/x-quillet-tree-items");

namespace {

QByteArray TreeMark(const QTreeView* Tree)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(quintptr(Tree), 16);
}

// Dropped HTML as text: UTF-16 with its byte-order mark (as some programs offer it),
// else UTF-8.
QString DecodeHTML(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16(Bytes);
    }
    return QString::fromUtf8(Bytes);
}

bool HasDroppableContent(const QMimeData& Data)
{
    return Data.hasFormat(MimeTreeItems) || Data.hasText() || Data.hasFormat(MimeHTML) ||
           Data.hasFormat(MimeRichText) || Data.hasImage();
}

// A file name made of a folder's description: characters no file name may hold become "_".
QString FileNameOf(const QString& Description)
{
    QString name = Description.trimmed();
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 32)
            c = u'_';
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("folder");
    return name + QStringLiteral(".phr");
}

} // namespace

TTreeDragDrop::TTreeDragDrop(TManagerWindow* Window, QTreeView* Tree) : QObject(Tree), fWindow(Window), fTree(Tree)
{
    fHoverTimer.setObjectName(QStringLiteral("DragTimer"));
    fHoverTimer.setSingleShot(true);
    fHoverTimer.setInterval(HoverMs);
    connect(&fHoverTimer, &QTimer::timeout, this, [this] { Hovered(); });
    fExpandTimer.setSingleShot(true);
    fExpandTimer.setInterval(ExpandMs);
    connect(&fExpandTimer, &QTimer::timeout, this, [this] {
        if (fHitNode.isValid() && fTree->model()->hasChildren(fHitNode))
            fTree->expand(fHitNode);
    });
}

TDropPosition TTreeDragDrop::PositionIn(const QRect& Row, int Y)
{
    if (!Row.isValid() || Y < Row.top() || Y > Row.bottom())
        return TDropPosition::Nowhere;
    const int margin = qMax(2, Row.height() / 4);
    if (Y < Row.top() + margin)
        return TDropPosition::Above;
    if (Y > Row.bottom() - margin)
        return TDropPosition::Below;
    return TDropPosition::On;
}

std::function<QByteArray(TCustomVekFolder*)>& TTreeDragDrop::FolderArchiveWriter()
{
    static std::function<QByteArray(TCustomVekFolder*)> writer;
    return writer;
}

QMimeData* TTreeDragDrop::DragData(const QList<TCustomVekData*>& Items)
{
    auto* data = new QMimeData;
    data->setData(MimeTreeItems, TreeMark(fTree));
    auto* folder = Items.size() == 1 ? dynamic_cast<TCustomVekFolder*>(Items.first()) : nullptr;
    if (!folder || folder->IsPhraseFile())
        return data;
    QString error;
    QByteArray archive;
    if (!FolderArchiveWriter())
        error = QStringLiteral("no folder export is installed");
    else
        try {
            // The shown frame's edits go along.
            if (fWindow->LastSelected)
                fWindow->SaveFrameData(false, false);
            archive = FolderArchiveWriter()(folder);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    const QString dir = TempFolder();
    QSaveFile file(QDir(dir).filePath(FileNameOf(folder->Description())));
    if (archive.isEmpty() || !QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) ||
        file.write(archive) != archive.size() || !CommitSaveFile(file)) {
        // The drag still moves the folder inside the tree; other programs get no file.
        if (TvekMWnd4* w = fWindow->PhraseWindow())
            w->DoLog(QStringLiteral("The dragged folder could not be written as a file: ") +
                         (error.isEmpty() ? file.errorString() : error),
                     8);
        return data;
    }
    data->setUrls({QUrl::fromLocalFile(file.fileName())});
    return data;
}

void TTreeDragDrop::StartDrag()
{
    const QList<TCustomVekData*> items = DraggedItems();
    if (items.isEmpty())
        return;
    auto* drag = new QDrag(fTree);
    drag->setMimeData(DragData(items));
    fDragging = true;
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    fDragging = false;
    ClearIndicator();
}

QList<TCustomVekData*> TTreeDragDrop::DraggedItems() const
{
    QList<TCustomVekData*> items;
    for (TCustomVekData* item : fWindow->SelectedItems()) {
        if (dynamic_cast<TExtendedFile*>(item))
            continue;
        if (auto* file = dynamic_cast<TCustomVekFile*>(item); file && !file->CheckCanDelete())
            continue;
        if (!items.contains(item))
            items.append(item);
    }
    return items;
}

bool TTreeDragDrop::FromThisTree(const QMimeData* Data) const
{
    return Data && Data->data(MimeTreeItems) == TreeMark(fTree);
}

TDragVerdict TTreeDragDrop::Verdict(const QMimeData* Data, const QPoint& Pos, Qt::KeyboardModifiers Modifiers)
{
    TDragOver d;
    d.FromTree = FromThisTree(Data);
    if (d.FromTree)
        d.Dragged = DraggedItems();
    const QModelIndex index = fTree->indexAt(Pos);
    d.Target = TPhraseTreeModel::ItemAt(index);
    d.Position = PositionIn(fTree->visualRect(index), Pos.y());
    d.TargetExpanded = index.isValid() && fTree->isExpanded(index);
    d.Ctrl = Modifiers.testFlag(Qt::ControlModifier);
    if (TvekMWnd4* w = fWindow->PhraseWindow())
        d.ShowHidden = w->Settings.ShowHidden();
    fPosition = d.Position;
    // Hover: the timers restart on each new node and keep running on the same one.
    if (!index.isValid()) {
        fHoverTimer.stop();
        fExpandTimer.stop();
        fHitNode = QPersistentModelIndex();
    } else if (QPersistentModelIndex(index) != fHitNode) {
        fHitNode = index;
        fHoverTimer.start();
        fExpandTimer.start();
    }
    const TDragVerdict v = DragOverRule(d);
    const QRect row = fTree->visualRect(index);
    QRect mark;
    if (v.Accept) {
        const int left = row.left(), right = fTree->viewport()->width() - 1;
        if (d.Position == TDropPosition::Above)
            mark = QRect(QPoint(left, row.top()), QPoint(right, row.top()));
        else if (d.Position == TDropPosition::Below)
            mark = QRect(QPoint(left, row.bottom()), QPoint(right, row.bottom()));
        else
            mark = row.adjusted(0, 0, -1, -1);
    }
    if (mark != fIndicator) {
        fIndicator = mark;
        fTree->viewport()->update();
    }
    return v;
}

void TTreeDragDrop::DragEnter(QDragEnterEvent* Event)
{
    if (!HasDroppableContent(*Event->mimeData())) {
        Event->ignore();
        return;
    }
    // Refusals come per position in DragMove.
    Event->accept();
}

void TTreeDragDrop::DragMove(QDragMoveEvent* Event)
{
    TvekMWnd4* w = fWindow->PhraseWindow();
    // Without a button held no drag is under way: a position that another program's drag
    // reports after its drop draws no mark.
    if (Event->buttons() == Qt::NoButton) {
        ClearIndicator();
        Event->ignore();
        return;
    }
    if (!w || !w->PhraseData || w->Input.IsLoadingOrSaving() || !HasDroppableContent(*Event->mimeData())) {
        Event->ignore();
        return;
    }
    const TDragVerdict v = Verdict(Event->mimeData(), Event->position().toPoint(), Event->modifiers());
    if (!v.Accept) {
        Event->ignore();
        return;
    }
    Event->setDropAction(v.Copy ? Qt::CopyAction : Qt::MoveAction);
    Event->accept();
}

void TTreeDragDrop::DragLeave()
{
    ClearIndicator();
}

void TTreeDragDrop::ClearIndicator()
{
    fHoverTimer.stop();
    fExpandTimer.stop();
    fHitNode = QPersistentModelIndex();
    if (!fIndicator.isNull()) {
        fIndicator = QRect();
        fTree->viewport()->update();
    }
}

void TTreeDragDrop::PaintIndicator(QPainter& Painter) const
{
    if (fIndicator.isNull())
        return;
    Painter.setPen(QPen(fTree->palette().color(QPalette::Highlight), 2));
    if (fIndicator.height() <= 1)
        Painter.drawLine(fIndicator.topLeft(), fIndicator.topRight());
    else
        Painter.drawRect(fIndicator);
}

void TTreeDragDrop::Hovered()
{
    // While dragging over a phrase its text shows in the frame.
    auto* phrase = dynamic_cast<TVekPhrase*>(TPhraseTreeModel::ItemAt(fHitNode));
    if (!fDragging || !phrase || !fWindow->LastSelected || phrase == fWindow->LastSelected)
        return;
    fWindow->SaveFrameData(true, false);
    fWindow->LastSelected = phrase;
    fWindow->LoadFrameData(phrase, VekUpdateTypes::All);
}

void TTreeDragDrop::Drop(QDropEvent* Event)
{
    // The drop mark goes on every way out: the verdict below draws it once more.
    struct TClearMark {
        TTreeDragDrop* Owner;
        ~TClearMark() { Owner->ClearIndicator(); }
    } clearMark{this};
    TvekMWnd4* w = fWindow->PhraseWindow();
    const QMimeData* data = Event->mimeData();
    if (!w || !w->PhraseData || !data)
        return;
    w->DoLog(QStringLiteral("PhraseDragDrop"), 5);
    // Nothing is dropped while a file loads or saves (the tree may change under it).
    if (w->Input.IsLoadingOrSaving()) {
        Event->ignore();
        return;
    }
    const TDragVerdict v = Verdict(data, Event->position().toPoint(), Event->modifiers());
    if (!v.Accept) {
        Event->ignore();
        return;
    }
    const QModelIndex index = fTree->indexAt(Event->position().toPoint());
    const bool fromTree = FromThisTree(data);
    const QList<TCustomVekData*> dragged = fromTree ? DraggedItems() : QList<TCustomVekData*>();
    const bool files = !dragged.isEmpty() && std::all_of(dragged.begin(), dragged.end(),
                                                          [](TCustomVekData* d) { return d->IsPhraseFile(); });
    const TDropPlace place = DropPlaceFor(w->PhraseData, TPhraseTreeModel::ItemAt(index), fPosition,
                                          index.isValid() && fTree->isExpanded(index), files);
    if (!place.Folder || dynamic_cast<TExtendedFile*>(place.Folder)) {
        Event->ignore();
        return;
    }
    ShellOf(*w).TmpEnable(false);
    try {
        if (fromTree)
            DropItemsOfTree(place, v.Copy);
        else
            DropData(*data, place);
    } catch (const std::exception& e) {
        w->DoLog(QString::fromUtf8(e.what()) + QStringLiteral(" in PhraseTreeDragDrop\r\nErrorCode: #27"), 8);
    }
    ShellOf(*w).TmpEnable(true);
    Event->setDropAction(fromTree && !v.Copy ? Qt::MoveAction : Qt::CopyAction);
    Event->accept();
}

void TTreeDragDrop::DropItemsOfTree(const TDropPlace& Place, bool Copy)
{
    TvekMWnd4* w = fWindow->PhraseWindow();
    const QList<TCustomVekData*> items = DraggedItems();
    if (items.isEmpty()) {
        fWindow->ProcessFocusChange(fTree);
        return;
    }
    // The frame's edits go into its item before the item moves or is copied.
    if (fWindow->LastSelected)
        fWindow->SaveFrameData(false, true);
    w->PhraseData->BeginUpdate();
    const QList<TCustomVekData*> placed = DropItems(items, Place, Copy, w->PhraseData->UserName());
    w->PhraseData->EndUpdate();
    if (placed.isEmpty())
        return;
    fWindow->SelectItem(placed.first());
    auto* model = qobject_cast<TPhraseTreeModel*>(fTree->model());
    for (TCustomVekData* item : placed)
        fTree->selectionModel()->select(model->IndexOf(item), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TTreeDragDrop::DropData(const QMimeData& Data, const TDropPlace& Place)
{
    TvekMWnd4* w = fWindow->PhraseWindow();
    QString plain = Data.hasText() ? Data.text() : QString();
    const QString rtf = Data.hasFormat(MimeRichText) ? QString::fromLatin1(Data.data(MimeRichText)) : QString();
    QByteArray htmlBytes = Data.hasFormat(MimeHTML) ? Data.data(MimeHTML) : QByteArray();
    if (htmlBytes.startsWith("Version:"))
        htmlBytes = HTMLFromCFHtml(htmlBytes);
    const QString html = DecodeHTML(htmlBytes);
    TVekPhrase* phrase = nullptr;
    if (!plain.isEmpty() || !rtf.isEmpty() || !html.isEmpty()) {
        // The description comes from the plain text; formatted drops are read for it.
        if (plain.isEmpty() && !html.isEmpty())
            plain = QTextDocumentFragment::fromHtml(html).toPlainText();
        else if (plain.isEmpty()) {
            QTextDocument doc;
            LoadRtfIntoDocument(doc, rtf);
            plain = DocumentToPlainText(doc);
        }
        phrase = fWindow->ItemCommands()->NewPhraseFromDrop(plain, rtf, html, Place.Folder, Place.After);
    } else if (Data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(Data.imageData());
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return;
        phrase = dynamic_cast<TVekPhrase*>(Place.Folder->InsertNew(Place.After, VekDataTypes::Phrase, VekText(1001),
                                                                   w->PhraseData->UserName(), true));
        if (phrase) {
            phrase->SetDataStream(QString(), QString(), QString(), &png, nullptr, QStringLiteral(".png"), QString(),
                                  QString());
            phrase->SaveSQL();
        }
    }
    if (phrase)
        fWindow->SelectItem(phrase);
}
