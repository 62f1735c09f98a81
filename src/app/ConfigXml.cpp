#include "app/ConfigXml.h"
#include "core/SaveFile.h"

#include "core/Scrambler.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/StrParseU.h"
#include "macros/MacroMail.h"
#include "model/FileBackups.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>

namespace {

const QString kDialogs = QStringLiteral("Dialogs");
const QString kMisc = QStringLiteral("Misc");
const QString kMainWindow = QStringLiteral("Main Window");

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TIniText::TSection* TIniText::FindSection(const QString& name)
{
    for (TSection& s : fSections)
        if (SameName(s.Name, name))
            return &s;
    return nullptr;
}

const TIniText::TSection* TIniText::FindSection(const QString& name) const
{
    for (const TSection& s : fSections)
        if (SameName(s.Name, name))
            return &s;
    return nullptr;
}

void TIniText::Parse(const QString& text)
{
    fSections.clear();
    QStringView all(text);
    if (all.startsWith(QChar(0xFEFF)))
        all = all.mid(1);
    // The names met so far, case-folded: a text of many sections and keys is read in one
    // pass instead of comparing each name with all before it. A section's keys are
    // compared one by one while they are few, which asks for no folded copies.
    constexpr qsizetype kFewKeys = 16;
    QHash<QString, qsizetype> sections;
    QList<QSet<QString>> keys;
    TSection* current = nullptr;
    qsizetype at = -1;
    const qsizetype n = all.size();
    // Lines end in CR LF, CR or LF; the lines between are read where they stand. The
    // next CR and the next LF are looked up by the string's own search, each again only
    // once a line has passed it (-1: there is none further on).
    qsizetype nextCR = -2;
    qsizetype nextLF = -2;
    for (qsizetype pos = 0; pos < n;) {
        if (nextCR != -1 && nextCR < pos)
            nextCR = all.indexOf(u'\r', pos);
        if (nextLF != -1 && nextLF < pos)
            nextLF = all.indexOf(u'\n', pos);
        qsizetype end = n;
        if (nextCR >= 0)
            end = nextCR;
        if (nextLF >= 0 && nextLF < end)
            end = nextLF;
        const QStringView line = all.mid(pos, end - pos).trimmed();
        pos = end + 1;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QStringView name = line.mid(1, line.size() - 2).trimmed();
            at = -1;
            if (fSections.size() < kFewKeys) {
                for (qsizetype i = 0; i < fSections.size() && at < 0; ++i)
                    if (name.compare(fSections[i].Name, Qt::CaseInsensitive) == 0)
                        at = i;
            } else {
                if (sections.isEmpty())
                    for (qsizetype i = 0; i < fSections.size(); ++i)
                        sections.insert(fSections[i].Name.toCaseFolded(), i);
                at = sections.value(name.toString().toCaseFolded(), -1);
            }
            if (at < 0) {
                at = fSections.size();
                fSections.append({name.toString(), {}});
                keys.append(QSet<QString>());
                if (!sections.isEmpty())
                    sections.insert(fSections.last().Name.toCaseFolded(), at);
            }
            current = &fSections[at];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        const QStringView key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        QSet<QString>& seen = keys[at];
        bool known = false;
        if (current->Keys.size() < kFewKeys) {
            for (const auto& kv : std::as_const(current->Keys))
                if (key.compare(kv.first, Qt::CaseInsensitive) == 0) {
                    known = true;
                    break;
                }
        } else {
            if (seen.isEmpty())
                for (const auto& kv : std::as_const(current->Keys))
                    seen.insert(kv.first.toCaseFolded());
            const qsizetype before = seen.size();
            seen.insert(key.toString().toCaseFolded());
            known = seen.size() == before;
        }
        if (!known)
            current->Keys.append({key.toString(), line.mid(eq + 1).trimmed().toString()});
    }
}

QString TIniText::ToText() const
{
    QString out;
    for (const TSection& s : fSections) {
        out += u'[' + s.Name + QLatin1String("]\r\n");
        for (const auto& kv : s.Keys)
            out += kv.first + u'=' + kv.second + QLatin1String("\r\n");
        out += QLatin1String("\r\n");
    }
    return out;
}

bool TIniText::HasKey(const QString& section, const QString& key) const
{
    if (const TSection* s = FindSection(section))
        for (const auto& kv : s->Keys)
            if (SameName(kv.first, key))
                return true;
    return false;
}

void TIniText::RemoveKey(const QString& section, const QString& key)
{
    if (TSection* s = FindSection(section))
        s->Keys.removeIf([&key](const QPair<QString, QString>& kv) { return SameName(kv.first, key); });
}

QString TIniText::Value(const QString& section, const QString& key, const QString& def) const
{
    if (const TSection* s = FindSection(section))
        for (const auto& kv : s->Keys)
            if (SameName(kv.first, key))
                return kv.second;
    return def;
}

void TIniText::SetValue(const QString& section, const QString& key, const QString& value)
{
    TSection* s = FindSection(section);
    if (!s) {
        fSections.append({section, {}});
        s = &fSections.last();
    }
    for (auto& kv : s->Keys)
        if (SameName(kv.first, key)) {
            kv.second = value;
            return;
        }
    s->Keys.append({key, value});
}

int TIniText::ReadInteger(const QString& section, const QString& key, int def) const
{
    bool ok = false;
    const int v = Value(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool TIniText::ReadBool(const QString& section, const QString& key, bool def) const
{
    bool ok = false;
    const int v = Value(section, key).trimmed().toInt(&ok);
    return ok ? v != 0 : def;
}

double TIniText::ReadFloat(const QString& section, const QString& key, double def) const
{
    const double v = StrToFloatAnySepDef(Value(section, key).trimmed(), def);
    return std::isfinite(v) ? v : def;
}

void TIniText::WriteInteger(const QString& section, const QString& key, int value)
{
    SetValue(section, key, QString::number(value));
}

void TIniText::WriteBool(const QString& section, const QString& key, bool value)
{
    SetValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniText::WriteFloat(const QString& section, const QString& key, double value)
{
    SetValue(section, key, QString::number(value, 'g', 15));
}

bool LoadIniFile(const QString& path, TIniText& ini, QString* error)
{
    ini = TIniText();
    QFile f(path);
    // Read straight into one block: the file is small and read once.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // A missing file is an empty one.
        if (!f.exists())
            return true;
        if (error)
            *error = f.errorString();
        return false;
    }
    const qint64 size = f.size();
    if (size > TIniText::MaxFileSize) {
        if (error)
            *error = QStringLiteral("file is larger than %1 bytes").arg(TIniText::MaxFileSize);
        return false;
    }
    const QByteArray bytes = ReadAtMost(f, TIniText::MaxFileSize, size);
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    ini.Parse(utf8.decode(bytes));
    return true;
}

bool SaveIniFile(const QString& path, const TIniText& ini, QString* error)
{
    return WriteFileAtomically(path, ini.ToText().toUtf8(), error);
}

TConfigValues ReadConfigValues(const TIniText& ini, const std::array<bool, NoticeSwitchCount>& current)
{
    TConfigValues v;
    for (int i = 0; i < NoticeSwitchCount; ++i)
        v.Dialogs[std::size_t(i)] = ini.ReadBool(kDialogs, NoticeSwitchKey(i), current[std::size_t(i)]);
    v.FirstStart = ini.ReadBool(kMisc, QStringLiteral("FirstStart"), true);
    v.MacroUsed = ini.ReadBool(kMisc, QStringLiteral("MacroUsed"), false);
    v.SplX = ini.ReadFloat(kMainWindow, QStringLiteral("MainSplitter"), 30);
    v.Maximized = ini.ReadBool(kMainWindow, QStringLiteral("Maximized"), false);
    auto readInt = [&](const char* key) -> std::optional<int> {
        bool ok = false;
        const int n = ini.Value(kMainWindow, QLatin1String(key)).trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    v.Left = readInt("Left");
    v.Top = readInt("Top");
    v.Width = readInt("Width");
    v.Height = readInt("Height");
    v.BackupCount = qBound(0, ini.ReadInteger(QStringLiteral("Backups"), QStringLiteral("Count"), 0), 1000);
    v.BackupFolder = ini.Value(QStringLiteral("Backups"), QStringLiteral("Folder")).trimmed();
    const QString mail = QStringLiteral("Mail");
    v.MailMethod = ini.ReadInteger(mail, QStringLiteral("Method"), 1);
    v.MailServer = ini.Value(mail, QStringLiteral("Server")).trimmed();
    v.MailUser = ini.Value(mail, QStringLiteral("User")).trimmed();
    v.MailFrom = ini.Value(mail, QStringLiteral("From")).trimmed();
    v.MailReportTo = ini.Value(mail, QStringLiteral("ReportTo")).trimmed();
    const auto password = [&ini](const QString& Section, const char* What) {
        QString plain;
        if (!ReadConfigPassword(ini.Value(Section, QStringLiteral("Password")), plain))
            Logger().Add(QStringLiteral("config.xml: the %1 password is damaged and was not read").arg(QLatin1String(What)),
                         true, lmExceptions);
        return plain;
    };
    v.MailPassword = password(mail, "mail");
    const QString services = QStringLiteral("Services");
    v.ServiceShortener = ini.Value(services, QStringLiteral("Shortener")).trimmed();
    v.ServiceStatus = ini.Value(services, QStringLiteral("Status")).trimmed();
    v.ServiceTranslate = ini.Value(services, QStringLiteral("Translate")).trimmed();
    v.ServiceDetect = ini.Value(services, QStringLiteral("Detect")).trimmed();
    const QString directory = QStringLiteral("Directory");
    v.Directory.Url = ini.Value(directory, QStringLiteral("Server")).trimmed();
    v.Directory.BindDN = ini.Value(directory, QStringLiteral("BindDN")).trimmed();
    v.Directory.Password = password(directory, "directory");
    v.Directory.Base = ini.Value(directory, QStringLiteral("Base")).trimmed();
    if (const QString filter = ini.Value(directory, QStringLiteral("UserFilter")).trimmed(); !filter.isEmpty())
        v.Directory.UserFilter = filter;
    v.Directory.CAFile = ini.Value(directory, QStringLiteral("CAFile")).trimmed();
    const QString database = QStringLiteral("Database");
    if (const QString user = ini.Value(database, QStringLiteral("User")).trimmed(); !user.isEmpty())
        v.Database.User = user;
    if (!ini.Value(database, QStringLiteral("Password")).isEmpty())
        if (const QString pass = password(database, "database"); !pass.isEmpty())
            v.Database.Password = pass;
    return v;
}

QString ConfigPasswordText(const QString& Plain)
{
    if (Plain.isEmpty())
        return QString();
    // The scrambled text holds only codes below 128: one byte per character.
    return QString::fromLatin1(ScrambleStr(Plain, ScramblerKey).toLatin1().toBase64());
}

bool ReadConfigPassword(const QString& Stored, QString& Plain)
{
    Plain.clear();
    if (Stored.isEmpty())
        return true;
    // The scrambled text ends in a character below 32 (the count of its length's
    // digits), which base64 never holds: the two forms cannot be taken for each other.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
    QString scrambled = Stored;
    if (Stored.size() % 4 == 0 && base64.match(Stored).hasMatch()) {
        const auto decoded = QByteArray::fromBase64Encoding(Stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            scrambled = QString::fromLatin1(*decoded);
    }
    try {
        Plain = UnscrambleStr(scrambled, ScramblerKey);
        return true;
    } catch (const std::exception&) {
        Plain.clear();
        return false;
    }
}

void WriteAccountValues(TIniText& ini, const TConfigValues& v)
{
    const QString backups = QStringLiteral("Backups");
    ini.WriteInteger(backups, QStringLiteral("Count"), v.BackupCount);
    ini.SetValue(backups, QStringLiteral("Folder"), v.BackupFolder.trimmed());
    const QString mail = QStringLiteral("Mail");
    ini.WriteInteger(mail, QStringLiteral("Method"), v.MailMethod);
    ini.SetValue(mail, QStringLiteral("Server"), v.MailServer.trimmed());
    ini.SetValue(mail, QStringLiteral("User"), v.MailUser.trimmed());
    ini.SetValue(mail, QStringLiteral("Password"), ConfigPasswordText(v.MailPassword));
    ini.SetValue(mail, QStringLiteral("From"), v.MailFrom.trimmed());
    ini.SetValue(mail, QStringLiteral("ReportTo"), v.MailReportTo.trimmed());
    const QString directory = QStringLiteral("Directory");
    ini.SetValue(directory, QStringLiteral("Server"), v.Directory.Url.trimmed());
    ini.SetValue(directory, QStringLiteral("BindDN"), v.Directory.BindDN.trimmed());
    ini.SetValue(directory, QStringLiteral("Password"), ConfigPasswordText(v.Directory.Password));
    ini.SetValue(directory, QStringLiteral("Base"), v.Directory.Base.trimmed());
    ini.SetValue(directory, QStringLiteral("UserFilter"), v.Directory.UserFilter.trimmed());
    ini.SetValue(directory, QStringLiteral("CAFile"), v.Directory.CAFile.trimmed());
    const QString database = QStringLiteral("Database");
    const TSQLAccount defaults;
    if (v.Database.User.trimmed().isEmpty() || v.Database.User == defaults.User)
        ini.RemoveKey(database, QStringLiteral("User"));
    else
        ini.SetValue(database, QStringLiteral("User"), v.Database.User.trimmed());
    if (v.Database.Password.isEmpty() || v.Database.Password == defaults.Password)
        ini.RemoveKey(database, QStringLiteral("Password"));
    else
        ini.SetValue(database, QStringLiteral("Password"), ConfigPasswordText(v.Database.Password));
}

void ApplyAccountValues(const TConfigValues& v)
{
    BackupSettings().BackupCount = v.BackupCount;
    BackupSettings().BackupFolder = v.BackupFolder;
    TMailSettings& mail = MailSettings();
    mail.Method = v.MailMethod;
    mail.Account.Url = v.MailServer;
    mail.Account.User = v.MailUser;
    mail.Account.Password = v.MailPassword;
    mail.Account.From = v.MailFrom;
    mail.ReportTo = v.MailReportTo;
    DirectorySettings() = v.Directory;
    SQLAccount() = v.Database;
}

bool SaveAccountValues(const QString& configFolder, const TConfigValues& values)
{
    TIniText ini = LoadConfigFile(configFolder);
    WriteAccountValues(ini, values);
    return SaveConfigFile(configFolder, ini);
}

std::array<bool, NoticeSwitchCount> CurrentNoticeSwitches()
{
    std::array<bool, NoticeSwitchCount> a{};
    for (int i = 0; i < NoticeSwitchCount; ++i)
        a[std::size_t(i)] = IsNoticeEnabled(i);
    return a;
}

void ApplyNoticeSwitches(const std::array<bool, NoticeSwitchCount>& switches)
{
    for (int i = 0; i < NoticeSwitchCount; ++i)
        SetNoticeEnabled(i, switches[std::size_t(i)]);
}

void WriteConfigValues(TIniText& ini, const std::array<bool, NoticeSwitchCount>& switches,
                       bool macroUsed, const TWindowBounds& b, double splX, bool maximized)
{
    for (int i = 0; i < NoticeSwitchCount; ++i)
        ini.WriteBool(kDialogs, NoticeSwitchKey(i), switches[std::size_t(i)]);
    ini.WriteBool(kMisc, QStringLiteral("MacroUsed"), macroUsed);
    ini.WriteBool(kMisc, QStringLiteral("FirstStart"), false);
    ini.WriteInteger(kMainWindow, QStringLiteral("Left"), b.Left);
    ini.WriteInteger(kMainWindow, QStringLiteral("Top"), b.Top);
    ini.WriteInteger(kMainWindow, QStringLiteral("Width"), b.Width);
    ini.WriteInteger(kMainWindow, QStringLiteral("Height"), b.Height);
    ini.WriteFloat(kMainWindow, QStringLiteral("MainSplitter"), splX);
    ini.WriteBool(kMainWindow, QStringLiteral("Maximized"), maximized);
}

QString ConfigFilePath(const QString& configFolder)
{
    if (configFolder.isEmpty() || !QDir::isAbsolutePath(configFolder))
        return QString();
    return QDir(configFolder).filePath(ConfigFileName);
}

TIniText LoadConfigFile(const QString& configFolder)
{
    TIniText ini;
    const QString path = ConfigFilePath(configFolder);
    if (path.isEmpty()) {
        Logger().Add(QStringLiteral("No configuration folder: config.xml not read\r\nErrorCode: #16"), true, lmExceptions);
        return ini;
    }
    QString error;
    if (!LoadIniFile(path, ini, &error))
        Logger().Add(QStringLiteral("config.xml not read: %1\r\nErrorCode: #16").arg(error), true, lmExceptions);
    return ini;
}

bool SaveConfigFile(const QString& configFolder, const TIniText& ini)
{
    const QString path = ConfigFilePath(configFolder);
    QString error;
    if (path.isEmpty())
        error = QStringLiteral("no configuration folder");
    else if (!EnsureFolder(configFolder))
        error = QStringLiteral("the configuration folder cannot be created");
    else if (SaveIniFile(path, ini, &error))
        return true;
    Logger().Add(QStringLiteral("config.xml not written: %1\r\nErrorCode: #15").arg(error), true, lmExceptions);
    return false;
}

TConfigValues LoadShellConfig(const QString& configFolder)
{
    const TConfigValues v = ReadConfigValues(LoadConfigFile(configFolder), CurrentNoticeSwitches());
    ApplyNoticeSwitches(v.Dialogs);
    return v;
}

bool SaveShellConfig(const QString& configFolder, bool macroUsed, const TWindowBounds& bounds,
                     double splX, bool maximized, const std::function<void(TIniText&)>& writeMore)
{
    TIniText ini = LoadConfigFile(configFolder);
    WriteConfigValues(ini, CurrentNoticeSwitches(), macroUsed, bounds, splX, maximized);
    if (writeMore)
        writeMore(ini);
    return SaveConfigFile(configFolder, ini);
}
