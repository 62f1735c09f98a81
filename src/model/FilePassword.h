#pragma once
// File passwords of phrase files. The password guards the view of a file inside
// this program only; the archive itself always uses the fixed archive password.
// Stored form: the password scrambled with the fixed key, then base64 in lines
// of 76 characters. In an archive it lives in the entry "pwd.xml" with two
// flags: ask when the program starts, ask when the phrase manager opens.

#include "core/StrParseU.h"
#include "model/PhraseArchive.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TPhraseArchive;

// The user did not give the password of a file (the load ends with block reason 3).
class EVekPassError : public EVekError {
public:
    using EVekError::EVekError;
};

// A phrase file could not be read (wrong archive password, damaged archive).
class EVekFileError : public EVekError {
public:
    using EVekError::EVekError;
};

// The stored content is damaged or is no phrase file of this program: reading it again
// cannot succeed. Reason() is the language text that says why in words.
class EVekDamagedError : public EVekFileError {
public:
    EVekDamagedError(QString Msg, int Reason) : EVekFileError(std::move(Msg)), fReason(Reason) {}
    int Reason() const { return fReason; }

private:
    int fReason;
};

// Language text of the reason why an archive could not be read.
int ArchiveDamageReason(TArchiveError Error);

// The name of the password entry of a phrase archive.
inline const QString PasswordEntryName = QStringLiteral("pwd.xml");

struct TFilePasswordSettings {
    QString Pwd;          // stored form; empty for no password
    bool OnStart = false;
    bool OnOpen = false;
};

// Plain password to stored form and back; an empty text gives an empty text. A
// damaged stored form gives an empty text from DecodeFilePassword.
QString EncodeFilePassword(const QString& Plain);
QString DecodeFilePassword(const QString& Stored);

// The bytes of "pwd.xml": UTF-8 without byte-order mark, CR LF lines.
QByteArray GenPasswordXML(const TFilePasswordSettings& Settings);
// Reads "pwd.xml". A value that cannot be read gives its default (empty, False);
// a document that is no XML answers False with the reason in Error.
bool ParsePasswordXML(const QByteArray& Data, TFilePasswordSettings& Settings, QString* Error = nullptr);

// Adds "pwd.xml" to an archive being written; False on any error.
bool SavePasswordEntry(TPhraseArchive& Zip, const QString& APwd, bool OnStart, bool OnOpen);
// Reads "pwd.xml": True when a password is set. A wrong archive password raises
// EVekFileError (text 2854); a missing or unreadable entry logs "Password is not
// set" and answers False with the outputs untouched.
bool LoadPasswordEntry(TPhraseArchive& Zip, QString& APwd, bool& OnStart, bool& OnOpen);
// The same from the entry read already: ReadPasswordEntryAside reads it while the
// document entry is opened (each entry's key is derived on a thread of its own).
bool LoadPasswordEntry(const TArchiveEntryBytes& Entry, QString& APwd, bool& OnStart, bool& OnOpen);
std::unique_ptr<TEntryReadAside> ReadPasswordEntryAside(const TPhraseArchive& Zip);
// The largest password entry that is read.
constexpr qint64 PasswordEntryCap = 1024 * 1024;

// ---- The password prompt ----

struct TPasswordPromptRequest {
    QString Prompt;        // empty: the standard question
    QString Description;   // the file (its location)
    bool LastWasWrong = false;
    bool CanReset = false; // offer the box that removes the password
};
struct TPasswordPromptAnswer {
    bool Accepted = false; // False: the user cancelled
    QString Password;
    bool Reset = false;    // the remove-password box was ticked
};
using TPasswordPrompt = std::function<TPasswordPromptAnswer(const TPasswordPromptRequest&)>;

// The main window installs its dialog here; tests answer it. Without one the
// program's password dialog of the core is asked.
void SetPasswordPrompt(TPasswordPrompt Prompt);
// Pause after a wrong answer before asking again (2000 ms unless set).
void SetPasswordRetryDelay(int Milliseconds);

// Asks until the typed password equals the stored one (exact, case-sensitive);
// False when the prompt is cancelled (DoReset as the prompt left it).
bool DoCheckPassWord(const QString& APwd, const QString& APromt, const QString& ADesc, bool CanReset,
                     bool& DoReset);
