#include "app/ui/ManagerWindow.h"

#include "core/FTLanguage.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QWindow>

TManagerWindow::TManagerWindow(QWidget* Parent) : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("vekMWnd4"));
    fNote = new QLabel(this);
    fNote->setObjectName(QStringLiteral("NoteLbl"));
    fNote->setWordWrap(true);
    fNote->setAlignment(Qt::AlignCenter);
    fNote->setMargin(24);
    fNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCentralWidget(fNote);
    fFileMenu = menuBar()->addMenu(QString());
    fFileMenu->setObjectName(QStringLiteral("FileMenu"));
    HideAct = fFileMenu->addAction(QString());
    HideAct->setObjectName(QStringLiteral("HideAct"));
    ExitAct = fFileMenu->addAction(QString());
    ExitAct->setObjectName(QStringLiteral("ExitAct"));
    connect(HideAct, &QAction::triggered, this, [this] { HideMain(); });
    connect(ExitAct, &QAction::triggered, this, [this] {
        if (OnCloseRequest)
            OnCloseRequest();
    });
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    resize(760, 570);
}

void TManagerWindow::TranslateTexts(const QString& DocumentsFolder)
{
    const TFTLanguage& lang = FTLanguage();
    fFileMenu->setTitle(lang.GetCaption(3106, QStringLiteral("&File")));
    HideAct->setText(lang.GetCaption(3107, QStringLiteral("&Hide window")));
    ExitAct->setText(lang.GetCaption(3104, QStringLiteral("E&xit")));
    QString note = lang.TranslateStr(3105);
    note = note.isEmpty() ? DocumentsFolder : note.replace(QLatin1String("%s"), DocumentsFolder);
    fNote->setText(note);
}

void TManagerWindow::OpenMain()
{
    if (!fPlaced) {
        fPlaced = true;
        if (fMaximizeOnShow) {
            showMaximized();
            BringToFront();
            return;
        }
    }
    if (isMinimized())
        showNormal();
    else
        show();
    BringToFront();
}

void TManagerWindow::HideMain()
{
    hide();
}

bool TManagerWindow::IsShown() const
{
    return isVisible() && !isMinimized();
}

void TManagerWindow::BringToFront()
{
    raise();
    activateWindow();
}

void TManagerWindow::SetCaption(const QString& Text)
{
    setWindowTitle(Text);
}

void TManagerWindow::SetStatusText(const QString& Text)
{
    statusBar()->showMessage(Text);
}

void TManagerWindow::SetWindowEnabled(bool Enabled)
{
    setEnabled(Enabled);
}

void TManagerWindow::SetPlacement(const QRect& Bounds, bool Maximized, const QSize& MinimumSize)
{
    setMinimumSize(MinimumSize);
    if (Bounds.isValid())
        setGeometry(Bounds);
    fMaximizeOnShow = Maximized;
}

TWindowBounds TManagerWindow::NormalBounds() const
{
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    const QRect g = r.isValid() ? r : geometry();
    return TWindowBounds{g.left(), g.top(), g.width(), g.height()};
}

bool TManagerWindow::IsMaximized() const
{
    return isMaximized();
}

QObject* TManagerWindow::Reach(const QStringList& Path) const
{
    // As the form names them: every named component below the current one, the
    // nearest first, names compared ignoring case.
    const QObject* current = this;
    for (const QString& name : Path) {
        const QObject* next = nullptr;
        QList<const QObject*> level{current};
        while (!next && !level.isEmpty()) {
            QList<const QObject*> below;
            for (const QObject* o : level)
                for (const QObject* child : o->children()) {
                    if (!next && !child->objectName().isEmpty() &&
                        child->objectName().compare(name, Qt::CaseInsensitive) == 0)
                        next = child;
                    below.append(child);
                }
            level = below;
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return const_cast<QObject*>(current);
}

QString TManagerWindow::FindControl(const QStringList& Path) const
{
    const QObject* o = Reach(Path);
    return o ? o->objectName() : QString();
}

void TManagerWindow::OperateControl(const QStringList& Path, bool Value)
{
    QObject* o = Reach(Path);
    if (!o || o == this)
        return;
    if (auto* action = qobject_cast<QAction*>(o)) {
        action->trigger();
    } else if (auto* radio = qobject_cast<QRadioButton*>(o)) {
        radio->setChecked(true);
    } else if (auto* check = qobject_cast<QCheckBox*>(o)) {
        check->setChecked(Value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
        button->click();
    } else if (auto* page = qobject_cast<QWidget*>(o)) {
        // A page of a tab control becomes the shown page.
        for (QWidget* p = page->parentWidget(); p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
                const int index = tabs->indexOf(page);
                if (index >= 0)
                    tabs->setCurrentIndex(index);
                break;
            }
    }
}

QString TManagerWindow::ComponentName() const
{
    return objectName();
}

void TManagerWindow::closeEvent(QCloseEvent* Event)
{
    // The window's close command: the shell decides (hide or end the program).
    Event->ignore();
    if (OnCloseRequest)
        OnCloseRequest();
}

void TManagerWindow::TellShown()
{
    const bool shown = IsShown();
    if (shown == fLastShown)
        return;
    fLastShown = shown;
    if (OnShownChanged)
        OnShownChanged(shown);
}

void TManagerWindow::changeEvent(QEvent* Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange)
        TellShown();
}

void TManagerWindow::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    TellShown();
}

void TManagerWindow::hideEvent(QHideEvent* Event)
{
    QMainWindow::hideEvent(Event);
    TellShown();
}
