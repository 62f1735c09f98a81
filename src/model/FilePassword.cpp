#include "model/FilePassword.h"

#include "core/Logger.h"
#include "core/Scrambler.h"
#include "core/StrParseU.h"
#include "core/VekDialogs.h"
#include "core/VekXMLParser.h"
#include "model/PhraseArchive.h"
#include "model/VekTypes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

TPasswordPrompt& InstalledPrompt()
{
    static TPasswordPrompt prompt;
    return prompt;
}

int& RetryDelay()
{
    static int ms = 2000;
    return ms;
}

TPasswordPromptAnswer AskPassword(const TPasswordPromptRequest& Request)
{
    if (InstalledPrompt())
        return InstalledPrompt()(Request);
    const TPassDlgResult r = ShowPassDlg(Request.Prompt, Request.Description, Request.LastWasWrong, Request.CanReset);
    TPasswordPromptAnswer a;
    a.Accepted = r.ModalResult == mrOk;
    a.Password = r.Password;
    a.Reset = r.Disable;
    return a;
}

// Returns after Milliseconds; the thread's events are handled meanwhile, except input
// to the program's own windows (nothing may reach a window behind the prompt).
void PauseHandlingEvents(int Milliseconds)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QThread::msleep(static_cast<unsigned long>(Milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

QString EncodeFilePassword(const QString& Plain)
{
    if (Plain.isEmpty())
        return QString();
    // The scrambled text holds only codes 0..127: one byte per character.
    return Base64EncodeBytes(ScrambleStr(Plain, ScramblerKey).toLatin1());
}

QString DecodeFilePassword(const QString& Stored)
{
    if (Stored.isEmpty())
        return QString();
    try {
        return UnscrambleStr(QString::fromLatin1(Base64DecodeBytes(Stored)), ScramblerKey);
    } catch (const EVekError& e) {
        Logger().Add(QStringLiteral("Stored password unreadable: ") + e.Message(), false, lmExceptions);
        return QString();
    }
}

QByteArray GenPasswordXML(const TFilePasswordSettings& Settings)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    out += GenXMLTag(QStringLiteral("xml"), QString(), true, false, false);
    // The stored text is base64 already; the element holds it encoded once more.
    // Written as base64 always, also while an export switches the writer to entities.
    out += QStringLiteral("<pwd>") + Base64EncodeBytes(Settings.Pwd.toUtf8()) + QStringLiteral("</pwd>\r\n");
    out += GenXMLTag(QStringLiteral("pwdonstart"), Settings.OnStart ? QStringLiteral("-1") : QStringLiteral("0"), true,
                     true, false);
    out += GenXMLTag(QStringLiteral("pwdonopen"), Settings.OnOpen ? QStringLiteral("-1") : QStringLiteral("0"), true,
                     true, false);
    out += GenXMLTag(QStringLiteral("xml"), QString(), false, true, false);
    return out.toUtf8();
}

bool ParsePasswordXML(const QByteArray& Data, TFilePasswordSettings& Settings, QString* Error)
{
    TFilePasswordSettings read;
    QXmlStreamReader xml(Data);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth != 2)
                continue;
            const QString name = xml.name().toString();
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            --depth;  // readElementText consumed the end element
            if (name == QLatin1String("pwd")) {
                read.Pwd = Base64DecodeUTF8(text);
            } else if (name == QLatin1String("pwdonstart")) {
                read.OnStart = SafeStrToBool(text, false);
            } else if (name == QLatin1String("pwdonopen")) {
                read.OnOpen = SafeStrToBool(text, false);
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError()) {
        if (Error)
            *Error = xml.errorString();
        return false;
    }
    Settings = read;
    return true;
}

int ArchiveDamageReason(TArchiveError Error)
{
    switch (Error) {
    case TArchiveError::NotAnArchive: return 3701;
    case TArchiveError::EntryTooLarge: return 3703;
    case TArchiveError::WrongPassword: return 3704;
    default: return 3702;
    }
}

bool SavePasswordEntry(TPhraseArchive& Zip, const QString& APwd, bool OnStart, bool OnOpen)
{
    TFilePasswordSettings s;
    s.Pwd = APwd;
    s.OnStart = OnStart;
    s.OnOpen = OnOpen;
    return Zip.AddEntry(PasswordEntryName, GenPasswordXML(s));
}

std::unique_ptr<TEntryReadAside> ReadPasswordEntryAside(const TPhraseArchive& Zip)
{
    return Zip.ReadEntryAside(PasswordEntryName, PasswordEntryCap);
}

bool LoadPasswordEntry(TPhraseArchive& Zip, QString& APwd, bool& OnStart, bool& OnOpen)
{
    TArchiveEntryBytes entry;
    entry.Data = Zip.ReadEntry(PasswordEntryName, &entry.Error, PasswordEntryCap);
    return LoadPasswordEntry(entry, APwd, OnStart, OnOpen);
}

bool LoadPasswordEntry(const TArchiveEntryBytes& Entry, QString& APwd, bool& OnStart, bool& OnOpen)
{
    if (Entry.Error == TArchiveError::WrongPassword)
        throw EVekDamagedError(VekText(2854), ArchiveDamageReason(Entry.Error));
    if (Entry.Error != TArchiveError::None) {
        Logger().Add(QStringLiteral("Password is not set"), false, lmData);
        return false;
    }
    TFilePasswordSettings s;
    QString error;
    if (!ParsePasswordXML(Entry.Data, s, &error)) {
        // A damaged entry leaves the file without a password; the user hears why.
        Logger().Add(QStringLiteral("Password entry unreadable: ") + error, false, lmExceptions);
        ShowMessageBox(error, QStringLiteral("Error"), mbOK);
    }
    APwd = s.Pwd;
    OnStart = s.OnStart;
    OnOpen = s.OnOpen;
    return !APwd.isEmpty();
}

void SetPasswordPrompt(TPasswordPrompt Prompt) { InstalledPrompt() = std::move(Prompt); }

void SetPasswordRetryDelay(int Milliseconds) { RetryDelay() = qMax(0, Milliseconds); }

bool DoCheckPassWord(const QString& APwd, const QString& APromt, const QString& ADesc, bool CanReset, bool& DoReset)
{
    const QString expected = DecodeFilePassword(APwd);
    TPasswordPromptRequest request;
    request.Prompt = APromt;
    request.Description = ADesc;
    request.CanReset = CanReset;
    for (;;) {
        const TPasswordPromptAnswer a = AskPassword(request);
        DoReset = a.Reset;
        if (!a.Accepted)
            return false;
        if (a.Password == expected)
            return true;
        // A wrong answer: a pause, then the prompt again, marked as a repeat. The
        // program goes on answering meanwhile (typing is followed, windows repaint,
        // timers run); only the user's input to its own windows waits.
        if (RetryDelay() > 0)
            PauseHandlingEvents(RetryDelay());
        request.LastWasWrong = true;
    }
}
