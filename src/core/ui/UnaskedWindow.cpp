#include "core/ui/UnaskedWindow.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Lets a window that was shown without taking the keyboard take it at the user's first
// click on it.
class TFocusOnClick : public QObject {
public:
    explicit TFocusOnClick(QWidget& Window) : fWindow(Window) { Window.windowHandle()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress && watched == fWindow.windowHandle()) {
            fWindow.windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            fWindow.activateWindow();
        }
        return false;
    }

private:
    QWidget& fWindow;
};

} // namespace

std::unique_ptr<QObject> LeaveKeyboardToUser(QWidget& window)
{
    const QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        return nullptr;
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    window.winId();
    return std::make_unique<TFocusOnClick>(window);
}
