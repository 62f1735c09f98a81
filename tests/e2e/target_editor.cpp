// A small text editor used as the target application of the end-to-end tests:
// one text field; its text is written (whole, atomically) to the file named on the
// command line 5 ms after the last change, so that a test reads what the "user"
// sees, and a stream of typed keys does not rewrite the file for every key. The
// file "<report-file>.focus" says whether the text field has the keyboard
// ("focused" or "unfocused"), so that a test types only once it has.
// Usage: quillet_target_editor <report-file> [window-title]

#include <QApplication>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>
#include <QWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString report = QString::fromLocal8Bit(argv[1]);
    QPlainTextEdit edit;
    edit.setWindowTitle(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Quillet test editor"));
    edit.resize(640, 240);
    auto write = [&] {
        QSaveFile f(report);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(edit.toPlainText().toUtf8());
            f.commit();
        }
    };
    QTimer settle;
    settle.setSingleShot(true);
    settle.setInterval(5);
    QObject::connect(&settle, &QTimer::timeout, write);
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &settle, qOverload<>(&QTimer::start));
    write();
    auto writeFocus = [&] {
        QSaveFile f(report + QStringLiteral(".focus"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(edit.hasFocus() && edit.isActiveWindow() ? "focused" : "unfocused");
            f.commit();
        }
    };
    QObject::connect(&app, &QApplication::focusChanged, writeFocus);
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, writeFocus);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    return app.exec();
}
