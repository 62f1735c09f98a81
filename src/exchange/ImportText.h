#pragma once
// Helpers every reader of another tool's file shares: decoding its text, its lines,
// keeping outside text from running as macro code, and appending the phrases the
// direct readers create.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class IImportHost;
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

// Text of a file by its byte-order mark (UTF-8, UTF-16 LE/BE); without one UTF-8 when
// the bytes are valid UTF-8 (what today's editors write), else the 8-bit code page of
// the Windows-era tools (Windows-1252), so that no file fails to decode.
QString DecodeImportText(const QByteArray& Bytes);
// The lines of a text, split at CR LF, LF or CR (no empty line after a final break).
QStringList ImportLines(const QString& Text);
// The whole content of a device; raises EImportError naming Name when unreadable.
QByteArray ReadImportDevice(QIODevice& Device, const QString& Name);

// Outside text is data: every "{#" becomes a command that writes the brace, so that
// only the macro commands a reader produces itself are run and the text still comes
// out as the other tool had it.
QString EscapeMacroText(const QString& Text);

// The key command's name of a modifier symbol of the scripting tools ("^" Ctrl, "!"
// Alt, "+" Shift, "#" the Windows key): "CTRL", "ALT", "SHIFT", "LWIN"; empty for any
// other character.
QString ModifierKeyName(QChar C);

// A description made from a text: its first MaxLen characters, trimmed, control
// characters as blanks.
QString ImportDescription(const QString& Text, int MaxLen = 64);

// Appends a phrase after the folder's last child, owned by the logged-on user, with a
// plain text and an autotext, lets Setup give it further properties and saves it;
// nullptr when it cannot be created.
TVekPhrase* AppendImportedPhrase(TCustomVekFolder* Folder, const QString& Description, const QString& Text,
                                 const QString& Autotext, const std::function<void(TVekPhrase*)>& Setup = {});

// What an import brought in and what it left out, and why: the readers add what they
// leave out as they go, the dispatcher counts what came in and shows the user the sum.
enum class TLeftOutReason {
    Code,          // a hotstring or entry that runs code rather than typing text
    NotUnderstood, // a line or entry the reader cannot read
    Refused,       // a replacement equal to its abbreviation, or an item not created
    Keys,          // keys that are no text and have no key command here (in an item brought in)
    Setting,       // a setting of the file that this program does not take over
    Duplicate,     // removed as the duplicate of a phrase already in the library
};
constexpr int LeftOutReasonCount = 6;

struct TImportReport {
    struct TLeftOut {
        TLeftOutReason Reason;
        int Line; // 1-based line or entry number, 0 when none
        QString Text;
    };
    QString FileName;
    int Imported = 0;            // phrases that came in
    QList<TLeftOut> LeftOut;     // each one left out that has a line or a text to show
    int Counts[LeftOutReasonCount] = {};

    void Leave(TLeftOutReason Reason, int Line, const QString& Text)
    {
        LeftOut.append({Reason, Line, Text});
        ++Counts[int(Reason)];
    }
    void Leave(TLeftOutReason Reason, int Count) { Counts[int(Reason)] += Count; }
    int Count(TLeftOutReason Reason) const { return Counts[int(Reason)]; }
    int LeftOutTotal() const;
    bool Empty() const { return Imported == 0 && LeftOutTotal() == 0; }
    // The log's lines: the sum, then each item left out with its line and reason.
    QStringList LogLines() const;
};
// Writes the report to the log and, unless Silent, shows it to the user (when anything
// came in or was left out).
void TellImportReport(IImportHost& Host, const TImportReport& Report, bool Silent);

// The number of the user's words for a reason: counted ("%d hotstrings that run code")
// or for one line ("runs code").
int LeftOutReasonText(TLeftOutReason Reason, bool Counted);

// Called by the readers every few hundred entries with how far they are (0 to 1000);
// answers False when the user cancelled. Also lets the window repaint.
using TImportProgress = std::function<bool(int PerMille)>;
// Keeps the event loop alive and tells whether the user cancelled.
bool ImportTick(const TImportProgress& Progress, qint64 Done, qint64 Total);
