#pragma once
// Helpers shared by the phrase-file tests: the outside archiver, raw ZIP
// header reading and small file utilities.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <memory>
#include <vector>
#include <zip.h>
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "core/Folders.h"
#include "core/VekDialogs.h"
#include "platform/Messages.h"
#include "model/FilePassword.h"
#include "model/HotkeyRegistry.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

namespace phrfile_test {

struct ProcessResult {
    int exitCode = -1;
    QString output;
};

// Runs 7z (Debian's p7zip-full) with the given arguments.
inline ProcessResult Run7z(const QStringList& args, const QString& workDir = QString())
{
    QProcess p;
    p.setProgram(QStringLiteral("7z"));
    p.setArguments(args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    ProcessResult r;
    if (!p.waitForStarted(10000))
        return r;
    p.closeWriteChannel();
    p.waitForFinished(60000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// One central-directory record of a ZIP archive, read from its raw bytes.
struct RawEntry {
    QString name;
    quint16 madeBy = 0;
    quint16 method = 0;
    quint32 externalAttributes = 0;
    quint32 localOffset = 0;
    QByteArray extra;
    QByteArray localExtra;
    quint16 localMethod = 0;
};

// Walks the central directory of a ZIP archive without any ZIP library.
inline std::vector<RawEntry> ReadCentralDirectory(const QByteArray& z)
{
    std::vector<RawEntry> out;
    const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > z.size())
        return out;
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(z.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(z.constData() + at); };
    const int count = u16(eocd + 10);
    qsizetype at = qsizetype(u32(eocd + 16));
    for (int i = 0; i < count && at + 46 <= z.size(); ++i) {
        if (u32(at) != 0x02014b50)
            break;
        RawEntry e;
        e.madeBy = u16(at + 4);
        e.method = u16(at + 10);
        const int nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        e.externalAttributes = u32(at + 38);
        e.localOffset = u32(at + 42);
        e.name = QString::fromUtf8(z.mid(at + 46, nameLen));
        e.extra = z.mid(at + 46 + nameLen, extraLen);
        const qsizetype lh = qsizetype(e.localOffset);
        if (lh + 30 <= z.size() && u32(lh) == 0x04034b50) {
            e.localMethod = u16(lh + 8);
            e.localExtra = z.mid(lh + 30 + u16(lh + 26), u16(lh + 28));
        }
        out.push_back(e);
        at += 46 + nameLen + extraLen + commentLen;
    }
    return out;
}

// The WinZip AES extra field (0x9901) of an extra block, empty when absent.
inline QByteArray AesExtraField(const QByteArray& extra)
{
    qsizetype at = 0;
    while (at + 4 <= extra.size()) {
        const quint16 id = qFromLittleEndian<quint16>(extra.constData() + at);
        const quint16 len = qFromLittleEndian<quint16>(extra.constData() + at + 2);
        if (id == 0x9901)
            return extra.mid(at + 4, len);
        at += 4 + len;
    }
    return {};
}

using test_support::UnderFileSizeLimit;

// A ZIP archive of the given entries written without this program's name checks, as
// a hostile archiver would write one.
inline QByteArray RawZip(const std::vector<std::pair<QString, QByteArray>>& entries)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    zip_source_keep(src);
    for (const auto& [name, data] : entries) {
        const QByteArray n = name.toUtf8();
        zip_file_add(z, n.constData(), zip_source_buffer(z, data.constData(), data.size(), 0), 0);
    }
    zip_close(z);
    zip_source_open(src);
    zip_stat_t st;
    zip_source_stat(src, &st);
    QByteArray bytes(qsizetype(st.size), '\0');
    zip_source_read(src, bytes.data(), st.size);
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&ze);
    return bytes;
}

// Dialogs that record what the program would show and answer as the user closing them.
class RecordingDialogs : public TVekDialogBackend {
public:
    struct Box {
        QString Caption, Text;
    };
    std::vector<Box> Boxes;
    // Answers message boxes by their text (OK when unset).
    std::function<int(const QString& text)> Answer;
    TCheckBoxDlgResult ShowCheckBoxDlg(const CheckBoxDlg&) override { return {}; }
    int ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons) override
    {
        Boxes.push_back({caption, message});
        return mrOk;
    }
    int ShowMessageBox(const QString& text, const QString& caption, int) override
    {
        Boxes.push_back({caption, text});
        return Answer ? Answer(text) : mrOk;
    }
    TPassDlgResult ShowPassDlg(const PassDlg&) override { return {}; }
    int PasswordInputBox(const QString&, const QString&, QString&) override { return mrCancel; }
    // Answers the input dialog (Cancel when unset); gets the preset text.
    std::function<int(QString& text)> InputAnswer;
    int ShowInputExDlg(const QString&, const QString&, QString& text) override
    {
        return InputAnswer ? InputAnswer(text) : mrCancel;
    }
    int ShowFailedSaveDlg(const QString&, const QString&) override { return -1; }
    int ShowCharsSelectDlg(const QString&, const QString&, QString&) override { return mrCancel; }
    TMultAppsResult ShowMultAppsEditDlg(bool, bool) override { return {}; }
    TInputFormResult ShowInputForm(const TInputFormRequest&) override { return {}; }
    TCalendarResult ShowCalendarDialog(const TCalendarRequest&) override { return {}; }
    bool ShowBalloon(const TBalloonRequest&) override { return false; }
    bool CloseBalloon() override { return false; }
};

// Stands in for the main window: records the messages the model posts to it.
class MessageSink : public QObject {
public:
    std::vector<TMessage> Messages;
    bool event(QEvent* e) override
    {
        if (e->type() == TMessageEvent::eventType()) {
            Messages.push_back(static_cast<TMessageEvent*>(e)->Message);
            return true;
        }
        return QObject::event(e);
    }
};

// A temporary home: documents, data and temporary folders of the program point into
// it for the life of the object; the password prompt answers nothing and waits not;
// dialogs and messages to the main window are recorded.
class TempHome {
public:
    std::shared_ptr<RecordingDialogs> Dialogs = std::make_shared<RecordingDialogs>();
    MessageSink Window;

    TempHome()
    {
        fOldDialogs = SetVekDialogBackend(Dialogs);
        fOldWindow = MainWindowHandle;
        MainWindowHandle = &Window;
        fOld = Folders();
        TFolderSet f = fOld;
        f.DataFolder = fDir.path() + QStringLiteral("/data/");
        f.DocumentsFolder = fDir.path() + QStringLiteral("/Documents/Quillet/");
        f.TempFolder = fDir.path() + QStringLiteral("/tmp/");
        SetFolders(f);
        SetPasswordRetryDelay(0);
    }
    ~TempHome()
    {
        SetVekDialogBackend(fOldDialogs);
        MainWindowHandle = fOldWindow;
        SetFolders(fOld);
        SetPasswordPrompt(nullptr);
        SetPasswordRetryDelay(2000);
    }
    QString Path(const QString& rel = QString()) const { return rel.isEmpty() ? fDir.path() : fDir.filePath(rel); }
    QString Docs() const { return Folders().DocumentsFolder; }
    QString DefaultFile() const { return Docs() + QStringLiteral("phrases.phr"); }

private:
    QTemporaryDir fDir;
    TFolderSet fOld;
    std::shared_ptr<TVekDialogBackend> fOldDialogs;
    QObject* fOldWindow = nullptr;
};

// Records hotkey registrations as the input subsystem's registry would hold them.
class RecordingRegistrar : public TVekHotkeyRegistrar {
public:
    bool RegisterHotkey(TExShortcut Key, TVekData* Data) override
    {
        Keys.push_back({Key, Data});
        return true;
    }
    void UnRegisterHotkey(TExShortcut Key, TVekData* Data) override
    {
        for (auto it = Keys.begin(); it != Keys.end(); ++it)
            if (it->first == Key && it->second == Data) {
                Keys.erase(it);
                return;
            }
    }
    std::vector<TVekData*> Find(TExShortcut Key) const
    {
        std::vector<TVekData*> r;
        for (const auto& k : Keys)
            if (k.first == Key)
                r.push_back(k.second);
        return r;
    }
    std::vector<std::pair<TExShortcut, TVekData*>> Keys;
};

inline TCustomVekFolder* AddFolder(TCustomVekFolder* parent, const QString& desc)
{
    return static_cast<TCustomVekFolder*>(parent->Add(VekDataTypes::Folder, desc, QString(), true));
}

inline TVekPhrase* AddPhrase(
    TCustomVekFolder* parent, const QString& desc, const QString& text, const QString& autotext = QString())
{
    auto p = static_cast<TVekPhrase*>(parent->Add(VekDataTypes::Phrase, desc, QString(), true));
    p->SetDataStream(text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    if (!autotext.isEmpty())
        p->SetAutotext(autotext);
    return p;
}

// A library opened in a scratch home, with its failed saves recorded and further phrase
// files opened at a path of the test's.
struct TLibraryWithFiles {
    explicit TLibraryWithFiles(const TempHome& home)
    {
        Main.SetDocumentsPath(home.Docs());
        Main.OnSaveFailed = [this](TCustomVekFile*, const QString& reason) { SaveFailures << reason; };
        Main.LoadFromXML(QString());
    }
    TCustomVekFile* File() { return Main.MainFile(); }
    // A second phrase file at Path.
    TCustomVekFile* Open(const QString& Path)
    {
        auto* f = static_cast<TCustomVekFile*>(Main.Add(VekDataTypes::PhraseFile, "team", QString(), true));
        EXPECT_EQ(f->SetLocation(Path, VekFileTypes::Local, true), slSet);
        return f;
    }
    QStringList SaveFailures;
    TVekMainFile Main{nullptr, QStringLiteral("anna"), QString(), QString()};
};

// Answers the password prompt from a script; counts the questions.
struct ScriptedPassword {
    QStringList answers; // an empty string cancels
    int asked = 0;
    TPasswordPromptAnswer operator()(const TPasswordPromptRequest&)
    {
        TPasswordPromptAnswer a;
        if (asked < answers.size() && !answers[asked].isEmpty()) {
            a.Accepted = true;
            a.Password = answers[asked];
        }
        ++asked;
        return a;
    }
};

} // namespace phrfile_test
