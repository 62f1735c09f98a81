// A small text editor used as the target application of the end-to-end tests:
// one text field; its text is written (whole, atomically) to the file named on the
// command line 5 ms after the last change, so that a test reads what the "user"
// sees, and a stream of typed keys does not rewrite the file for every key. The
// file "<report-file>.focus" says whether the text field has the keyboard
// ("focused" or "unfocused"), so that a test types only once it has. Each paste adds a
// line to "<report-file>.paste": the formats the clipboard offered and, for a picture,
// "image WIDTHxHEIGHT" (the text field takes no picture, so this is what it received).
// "<report-file>.drag" appears once a drag over the text field was accepted, so that a
// test lets the button go only when the drag's source has heard that the drop is welcome.
// Files dropped on it are copied, as a file manager copies them, into the folder
// "<report-file>.files" (made on the first drop).
// With QUILLET_TARGET_KEYLOG naming a file, every key and focus event that reaches
// the application is written there, one line each (for finding why a key went astray).
// Usage: quillet_target_editor <report-file> [window-title]

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

class TKeyLog : public QObject {
public:
    explicit TKeyLog(const QString& path) : fFile(path)
    {
        fFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        fClock.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        QByteArray line;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* k = static_cast<QKeyEvent*>(e);
            line = QStringLiteral("%1 %2 key=%3 text=%4 mods=%5 native=%6")
                       .arg(e->type() == QEvent::KeyPress ? "press" : "release")
                       .arg(watched->metaObject()->className())
                       .arg(k->key(), 0, 16)
                       .arg(QString::fromLatin1(k->text().toUtf8().toHex()))
                       .arg(int(k->modifiers()), 0, 16)
                       .arg(k->nativeScanCode())
                       .toUtf8();
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            line = QByteArray(e->type() == QEvent::FocusIn ? "focus-in " : "focus-out ")
                + watched->metaObject()->className() + " reason="
                + QByteArray::number(int(static_cast<QFocusEvent*>(e)->reason()));
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            line = QByteArray(e->type() == QEvent::WindowActivate ? "activate " : "deactivate ")
                + watched->metaObject()->className();
            break;
        default:
            return false;
        }
        fFile.write(QByteArray::number(fClock.elapsed()) + ' ' + line + '\n');
        return false;
    }

private:
    QFile fFile;
    QElapsedTimer fClock;
};

// Whether the data offers a picture. Qt's own hasImage() asks for every picture type
// its image plugins read, at a cost of milliseconds per paste; a plain text editor
// never asks it, so the latency measures would charge a text paste with it.
bool OffersPicture(const QMimeData* Source)
{
    const QStringList formats = Source->formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString& f) { return f.startsWith(QLatin1String("image/")); });
}

// The text field, telling what each paste brought.
class TEdit : public QPlainTextEdit {
public:
    QString PasteReport;
    QString DragReport;
    QString FilesFolder;

protected:
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        QPlainTextEdit::dragMoveEvent(e);
        if (e->isAccepted() && !QFile::exists(DragReport)) {
            QFile f(DragReport);
            if (f.open(QIODevice::WriteOnly))
                f.write("accepted");
        }
    }
    bool canInsertFromMimeData(const QMimeData* Source) const override
    {
        return OffersPicture(Source) || Source->hasUrls() || QPlainTextEdit::canInsertFromMimeData(Source);
    }
    void insertFromMimeData(const QMimeData* Source) override
    {
        if (Source->hasUrls()) {
            // A copy first under a passing name: a test that sees the file sees it whole.
            QDir().mkpath(FilesFolder);
            for (const QUrl& url : Source->urls()) {
                const QFileInfo from(url.toLocalFile());
                const QString part = QDir(FilesFolder).filePath(QStringLiteral(".part"));
                QFile::remove(part);
                if (url.isLocalFile() && QFile::copy(from.filePath(), part))
                    QFile::rename(part, QDir(FilesFolder).filePath(from.fileName()));
            }
            return;
        }
        QByteArray line = Source->formats().join(u',').toUtf8();
        const bool picture = OffersPicture(Source);
        if (picture) {
            const QImage image = qvariant_cast<QImage>(Source->imageData());
            line += " image " + QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height());
        }
        QFile f(PasteReport);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(line + '\n');
        if (!picture)
            QPlainTextEdit::insertFromMimeData(Source);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<TKeyLog> keyLog;
    if (const QString path = qEnvironmentVariable("QUILLET_TARGET_KEYLOG"); !path.isEmpty()) {
        keyLog = std::make_unique<TKeyLog>(path);
        app.installEventFilter(keyLog.get());
    }
    if (argc < 2)
        return 2;
    const QString report = QString::fromLocal8Bit(argv[1]);
    TEdit edit;
    edit.PasteReport = report + QStringLiteral(".paste");
    edit.DragReport = report + QStringLiteral(".drag");
    edit.FilesFolder = report + QStringLiteral(".files");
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
    // A text that keeps changing (a long phrase typed key by key) is written every
    // 100 ms as well, so that a test sees it grow.
    QElapsedTimer sinceWritten;
    sinceWritten.start();
    QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] {
        settle.start();
        if (sinceWritten.elapsed() >= 100) {
            write();
            sinceWritten.start();
        }
    });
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
