#pragma once
// Helpers every reader of another tool's file shares: decoding its text, its lines,
// keeping outside text from running as macro code, and appending the phrases the
// direct readers create.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;
class TCustomVekFolder;
class TVekPhrase;

// An import that cannot go on (unreadable file, broken structure). The dispatcher
// shows its message, which names the file.
class EImportError : public std::runtime_error {
public:
    explicit EImportError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// Text of a file by its byte-order mark (UTF-8, UTF-16 LE/BE); without one, the
// 8-bit code page of the Windows-era tools (Windows-1252), so invalid UTF-8 never fails.
QString DecodeImportText(const QByteArray& Bytes);
// The lines of a text, split at CR LF, LF or CR (no empty line after a final break).
QStringList ImportLines(const QString& Text);
// The whole content of a device; raises EImportError naming Name when unreadable.
QByteArray ReadImportDevice(QIODevice& Device, const QString& Name);

// Outside text is data: every "{#" becomes a command that writes the brace, so that
// only the macro commands a reader produces itself are run and the text still comes
// out as the other tool had it.
QString EscapeMacroText(const QString& Text);

// A description made from a text: its first MaxLen characters, trimmed, control
// characters as blanks.
QString ImportDescription(const QString& Text, int MaxLen = 64);

// Appends a phrase after the folder's last child, owned by the logged-on user, with a
// plain text and an autotext, and saves it; nullptr when it cannot be created.
TVekPhrase* AppendImportedPhrase(TCustomVekFolder* Folder, const QString& Description, const QString& Text,
                                 const QString& Autotext);

// Called by the readers every few hundred entries with how far they are (0 to 1000);
// answers False when the user cancelled. Also lets the window repaint.
using TImportProgress = std::function<bool(int PerMille)>;
// Keeps the event loop alive and tells whether the user cancelled.
bool ImportTick(const TImportProgress& Progress, qint64 Done, qint64 Total);
