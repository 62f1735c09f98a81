#pragma once
// The mail command: "{#mail -to ... -cc ... -bcc ... -subject ... -body ... -attach a|b
// -html -send -from ...}" (also "email"). Without -send the message opens in the user's
// mail program for checking (xdg-email, or a "mailto:" address); with -send it goes out
// at once through the SMTP account of the settings, on a worker thread. A message that
// could not be sent is reported (a balloon and a log line), never dropped.

#include <QString>
#include <QStringList>
#include <functional>

class TMacroContext;

struct TMailFields {
    QString To, Cc, Bcc, Subject, Body, Attach, From;
    bool Html = false;
    bool Send = false;
};

// The options of the argument text, scanned from its end: each value runs to the next
// option, text before the first option is ignored. Option names count only outside
// nested commands ("{...}"), so text that a nested command produces never adds an
// option. Expand turns the raw text of one value into its final text (identity when
// the arguments are expanded already).
TMailFields ParseMailArguments(const QString& Arguments,
                               const std::function<QString(const QString&)>& Expand = {});

// "%", blank, LF, CR, double quote, "|" and "&" as percent escapes, in this order.
QString EncodeMailtoText(const QString& Text);
// "mailto:" with the recipients and cc, bcc, subject and body as query fields.
QString MailtoLink(const TMailFields& Fields);
// The arguments of xdg-email for the message.
QStringList XdgEmailArguments(const TMailFields& Fields);
// Addresses of a recipient text, split at "," and ";" (empty pieces dropped).
QStringList SplitMailAddresses(const QString& Text);

// The SMTP account of the settings. Url is "smtp://host:587" (STARTTLS required) or
// "smtps://host:465". The password is kept scrambled in the settings file: that hides
// it from a glance, it does not protect it.
struct TMailAccount {
    QString Url;
    QString User;
    QString Password;
    QString From;
    QString CAFile; // empty: the system's certificate authorities
    bool Configured() const { return !Url.isEmpty(); }
};

struct TMailSettings {
    int Method = 1; // 1: the desktop's mail program (xdg-email); other: a "mailto:" address
    TMailAccount Account;
    QString ReportTo; // the recipient of the debug run's report; empty: the user fills it in
    int TimeoutMs = 30000;
};
TMailSettings& MailSettings();

// The message in Internet message format: headers, the body as text (or HTML), and
// the attachments base64-encoded. False with Error when an attachment cannot be read.
bool ComposeMailMessage(const TMailFields& Fields, const QString& From, QByteArray& Message, QString* Error);
// Opens the message in the user's mail program for checking and sending, by the
// mail method of the settings; false with Error when nothing could be opened.
bool OpenMailForEditing(const TMailFields& Fields, QString* Error);
// The report of a debug run: the log attached (or named in the body where the mail
// method carries no attachments), opened for the user to edit and send.
bool OpenBugReportMail(const QString& LogFile, const QString& Subject, const QString& Body, QString* Error);

// Sends through SMTP; blocking (workers only). False with Error naming the reason.
bool SendMailSmtp(const TMailAccount& Account, const TMailFields& Fields, int TimeoutMs, QString* Error);

// What the program shows when a mail sent in the background failed (the main window
// installs its balloon); called on the main thread. Without one it is logged only.
void SetMailFailureReporter(std::function<void(const QString& Message)> Reporter);
// Waits until the mails being sent in the background are done (tests, shut-down).
void WaitForPendingMails();
// The mails being sent in the background now.
int PendingMailCount();

// True for the commands whose argument text the interpreter hands over as written:
// they read their options first and expand each value on its own ("mail", "email").
bool MacroTakesRawArguments(const QString& Keyword);

// ---- routines of the command table ----
// Inside an expansion the arguments are taken as written and each value is expanded
// as a nested call; outside one they are taken as they stand.
bool MacroMail(TMacroContext& ctx, const QString& arguments);
// The same with the expansion of each value given.
bool MacroMailRaw(TMacroContext& ctx, const QString& RawArguments,
                  const std::function<QString(const QString&)>& Expand);
void RegisterMailMacroRoutines();
