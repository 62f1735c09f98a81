// A small text editor used as the target application of the end-to-end tests:
// one text field; every change of its text is written (whole, atomically) to the
// file named on the command line, so that a test reads what the "user" sees. The
// file "<report-file>.focus" says whether the text field has the keyboard
// ("focused" or "unfocused"), so that a test types only once it has.
// Usage: quillet_target_editor <report-file> [window-title]

#include <QApplication>
#include <QPlainTextEdit>
#include <QSaveFile>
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
    QObject::connect(&edit, &QPlainTextEdit::textChanged, write);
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
