#pragma once
// The program's life cycle under test: a scratch home (HOME and XDG folders of its
// own), the language file of the build, the simulated desktop with an editor in
// front, and a user interface of fakes that records what the program shows. Tests
// start the main window as the program does (TMainWindowRun) with their own command
// line and read real files.

#include "QStringPrinter.h"
#include "app/MainWindowRun.h"
#include "app/ShellInternal.h"

#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/SysInfo.h"
#include "core/VekDialogs.h"
#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <sys/stat.h>
#include "QuilletTestPaths.h"


// ---- Fakes of the user interface --------------------------------------------------------------

class TFakeTray : public ITrayService {
public:
    struct TBalloon {
        QString Title, Text;
        int Milliseconds = 0;
    };
    bool Available = true;
    bool Visible = false;
    int ShowFailures = 0; // the desktop refuses the icon this many times
    QString Hint;
    QList<TBalloon> Balloons;
    bool MenuEnabled = true;
    bool DisabledChecked = false;
    QRect Icon; // where the icon stands on the desktop (empty: none shows)

    bool IsSystemTrayAvailable() const override { return Available; }
    bool Show() override
    {
        // As the desktop's tray: no icon without a notification area.
        if (!Available)
            return false;
        if (ShowFailures > 0) {
            --ShowFailures;
            return false;
        }
        Visible = true;
        return true;
    }
    void Hide() override { Visible = false; }
    bool IsVisible() const override { return Visible; }
    QRect IconRect() const override { return Icon; }
    void SetHint(const QString& Text) override { Hint = Text; }
    void ShowBalloon(const QString& Title, const QString& Text, int Ms) override { Balloons.append({Title, Text, Ms}); }
    void ClearBalloon() override {}
    void SetMenuEnabled(bool Enabled) override { MenuEnabled = Enabled; }
    void SetDisabledChecked(bool Disabled) override { DisabledChecked = Disabled; }

    int BalloonCount(const QString& Text) const
    {
        int n = 0;
        for (const TBalloon& b : Balloons)
            n += b.Text == Text ? 1 : 0;
        return n;
    }
};

class TFakeManager : public IManagerWindow {
public:
    bool Shown = false;
    int Opened = 0;
    QString Caption, Status;
    bool Enabled = true;
    QRect Bounds;
    bool Maximized = false;
    QSize MinimumSize;
    // The components of the window, each a path of names.
    QList<QStringList> Controls = {{QStringLiteral("ExitAct")}, {QStringLiteral("HideAct")}, {QStringLiteral("WrapAct")}};
    QList<QPair<QStringList, bool>> Operated;

    void OpenMain() override
    {
        ++Opened;
        SetShown(true);
    }
    void HideMain() override { SetShown(false); }
    bool IsShown() const override { return Shown; }
    void BringToFront() override {}
    void SetCaption(const QString& Text) override { Caption = Text; }
    void SetStatusText(const QString& Text) override { Status = Text; }
    void SetWindowEnabled(bool Value) override { Enabled = Value; }
    void SetPlacement(const QRect& B, bool M, const QSize& Min) override
    {
        Bounds = B;
        Maximized = M;
        MinimumSize = Min;
    }
    TWindowBounds NormalBounds() const override
    {
        return TWindowBounds{Bounds.left(), Bounds.top(), Bounds.width(), Bounds.height()};
    }
    bool IsMaximized() const override { return Maximized; }
    QString FindControl(const QStringList& Path) const override
    {
        for (const QStringList& c : Controls)
            if (c.size() == Path.size() && c.join(u',').compare(Path.join(u','), Qt::CaseInsensitive) == 0)
                return c.last();
        return QString();
    }
    void OperateControl(const QStringList& Path, bool Value) override { Operated.append({Path, Value}); }
    TCustomVekData* ShownItem = nullptr;
    void ShowItem(TCustomVekData* Item) override
    {
        ShownItem = Item;
        OpenMain();
    }
    QString ComponentName() const override { return QStringLiteral("vekMWnd4"); }
    // The new-phrase guide: the folder and text it was started with.
    QList<QPair<TCustomVekData*, QString>> Guides;
    bool NewPhraseWizard(TCustomVekData* Data, const QString& RichText) override
    {
        OpenMain();
        Guides.append({Data, RichText});
        return true;
    }

    void SetShown(bool Value)
    {
        if (Shown == Value)
            return;
        Shown = Value;
        if (OnShownChanged)
            OnShownChanged(Value);
    }
};

class TFakeWait : public IWaitWindow {
public:
    bool Visible = false;
    QString Text;
    int Max = 0, Position = 0;
    void ShowWait(const QString&, const QString& T, int M, const QRect&) override
    {
        Visible = true;
        Text = T;
        Max = M;
        Position = 0;
    }
    void HideWait() override { Visible = false; }
    bool IsWaitVisible() const override { return Visible; }
    void SetWaitString(const QString& T) override { Text = T; }
    void IncProgress() override
    {
        if (Position < Max)
            ++Position;
    }
};

class TFakeShellDialogs : public IShellDialogs {
public:
    struct TXmlErr {
        QString Caption, Message;
        bool CanRestore = false;
    };
    std::deque<TXmlErrAnswer> XmlAnswers; // answered in order; read only when used up
    QList<TXmlErr> XmlShown;
    std::deque<bool> ConfirmAnswers;      // refused when used up
    QStringList Confirms;
    std::function<void()> WhenAsked;      // runs as the question is shown
    QStringList LinkTexts;

    TXmlErrAnswer XmlErrorDialog(const QString& Caption, const QString& Message, const QString&, const QString&,
                                 const QString&, bool CanRestore) override
    {
        XmlShown.append({Caption, Message, CanRestore});
        if (XmlAnswers.empty())
            return xeReadOnly;
        const TXmlErrAnswer a = XmlAnswers.front();
        XmlAnswers.pop_front();
        return a;
    }
    bool ConfirmLinkCommands(const QString&, const QString& Message) override
    {
        Confirms.append(Message);
        if (WhenAsked)
            WhenAsked();
        if (ConfirmAnswers.empty())
            return false;
        const bool a = ConfirmAnswers.front();
        ConfirmAnswers.pop_front();
        return a;
    }
    void ShowLinkText(const QString&, const QString& Text) override { LinkTexts.append(Text); }
};

// The desktop session: tests lock and unlock it.
class TFakeSessionNotifier : public ISessionNotifier {
public:
    QList<QObject*> Receivers;
    bool Register(QObject* Receiver, int) override
    {
        Receivers.append(Receiver);
        return true;
    }
    bool Unregister(QObject* Receiver) override { return Receivers.removeAll(Receiver) > 0; }
    void Post(unsigned Code)
    {
        for (QObject* r : Receivers)
            PostMessageTo(r, WM_WTSSESSION_CHANGE, Code, 0);
    }
};

// The message boxes of the program, answered from a list (OK when it is used up).
class TRecordingBoxes : public TVekDialogBackend {
public:
    struct TBox {
        QString Caption, Text;
        int Flags = 0;
    };
    QList<TBox> Boxes;
    std::deque<int> Answers;

    bool Shown(const QString& Text) const
    {
        for (const TBox& b : Boxes)
            if (b.Text.contains(Text))
                return true;
        return false;
    }

    TCheckBoxDlgResult ShowCheckBoxDlg(const CheckBoxDlg& r) override
    {
        Boxes.append({r.Caption, r.Message, 0});
        return {mrOk, false};
    }
    int ShowExMsg(const QString& caption, const QString& message, TVekDlgButtons) override
    {
        Boxes.append({caption, message, 0});
        return Next(mrOk);
    }
    int ShowMessageBox(const QString& text, const QString& caption, int flags) override
    {
        Boxes.append({caption, text, flags});
        return Next(mrOk);
    }
    TPassDlgResult ShowPassDlg(const PassDlg&) override { return {}; }
    int PasswordInputBox(const QString&, const QString&, QString&) override { return mrCancel; }
    int ShowInputExDlg(const QString&, const QString&, QString&) override { return mrCancel; }
    int ShowFailedSaveDlg(const QString& message, const QString&) override
    {
        Boxes.append({QStringLiteral("failed save"), message, 0});
        return FailedSaveAnswer;
    }
    // The failed-save dialog's answer: 0 save again, 1 another location, -1 cancelled.
    int FailedSaveAnswer = -1;
    int ShowCharsSelectDlg(const QString&, const QString&, QString&) override { return mrCancel; }
    TMultAppsResult ShowMultAppsEditDlg(bool, bool) override { return {}; }
    // The input and calendar windows asked for (both answered Cancel).
    QList<TInputFormRequest> Inputs;
    QList<TCalendarRequest> Calendars;
    TInputFormResult ShowInputForm(const TInputFormRequest& r) override
    {
        Inputs.append(r);
        return {};
    }
    TCalendarResult ShowCalendarDialog(const TCalendarRequest& r) override
    {
        Calendars.append(r);
        return {};
    }
    bool ShowBalloon(const TBalloonRequest&) override { return false; }
    bool CloseBalloon() override { return false; }

private:
    int Next(int Default)
    {
        if (Answers.empty())
            return Default;
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// ---- The fixture ------------------------------------------------------------------------------

class LifeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        for (const char* v : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                              "U3_DEVICE_SERIAL"})
            fSavedEnv.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
        qputenv("HOME", QFile::encodeName(Dir.path()));
        QDir().mkpath(Path(QStringLiteral("rt")));
        ::chmod(QFile::encodeName(Path(QStringLiteral("rt"))).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Path(QStringLiteral("rt"))));
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "U3_DEVICE_SERIAL"})
            qunsetenv(v);
        fOldFolders = Folders();
        SetFolders(ResolveFolderSet(TFolderSources::FromProcess(), TPortableMode::Normal));

        const QString lang = QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng");
        ASSERT_TRUE(QFileInfo::exists(lang)) << "phrlang.lng is made by the quillet_lang target";
        FTLanguage().SetSource(lang);
        FTLanguage().SetCurrentLanguage(0);
        TFTLanguage::SetAppName(QStringLiteral("Quillet"));
        QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
        QCoreApplication::setApplicationVersion(QString::fromLatin1(QuilletVersion));

        Logger().SetFileName(QString());
        ResetNoticeSwitches();
        Boxes = std::make_shared<TRecordingBoxes>();
        fOldDialogs = SetVekDialogBackend(Boxes);
        LastFileLoadError() = TFileLoadError();
        PendingFileLoadErrors().clear();

        HKEngine().Clear();
        SetHookThreadId(0);
        Sim.Install();
        Editor = Sim.CreateWindow(QStringLiteral("Notes"));
        Sim.Activate(Editor);
    }

    void TearDown() override
    {
        Run.reset();
        Pump();
        HKEngine().Clear();
        SetHookThreadId(0);
        SetDesktop(nullptr);
        SetVekDialogBackend(fOldDialogs);
        Logger().SetFileName(QString());
        SetFolders(fOldFolders);
        for (const auto& e : fSavedEnv) {
            if (e.Set)
                qputenv(e.Name, e.Value);
            else
                qunsetenv(e.Name);
        }
    }

    TShellEnvironment Environment(const QStringList& Params)
    {
        TShellEnvironment env;
        env.Desktop = &Sim;
        env.Ui.Tray = &Tray;
        env.Ui.Manager = &Manager;
        env.Ui.Wait = &Wait;
        env.Ui.Dialogs = &Dialogs;
        env.SessionNotifier = &Session;
        env.Params = Params;
        return env;
    }

    // Makes the main window as the program does; answers what its creation answered.
    bool Start(const QStringList& Params = {})
    {
        return StartWith(Environment(Params));
    }
    bool StartWith(const TShellEnvironment& Env)
    {
        Run = std::make_unique<TMainWindowRun>(Env);
        if (Env.Params.contains(QStringLiteral("-debug")) && !LogFolder().isEmpty())
            StartDebugLog(LogFolder());
        const bool ok = Run->Create();
        Pump();
        return ok;
    }
    // Takes the window down and lets the next start begin afresh.
    void Stop()
    {
        if (!Run)
            return;
        Run->Destroy();
        Run.reset();
        Pump();
        Logger().SetFileName(QString());
        Tray = TFakeTray();
        Manager.Shown = false;
    }

    TvekMWnd4& W() { return Run->Window(); }
    TShell& State() { return Run->Shell(); }

    static void Pump()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    QString Path(const QString& Relative) const { return Dir.path() + u'/' + Relative; }
    QString DefaultFile() const { return Path(QStringLiteral("Documents/Quillet/phrases.phr")); }
    QString ConfigFile() const { return Path(QStringLiteral(".config/quillet/config.xml")); }
    static QByteArray ReadAll(const QString& File)
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool WriteAll(const QString& File, const QByteArray& Data)
    {
        QDir().mkpath(QFileInfo(File).absolutePath());
        QFile f(File);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Data) == Data.size();
    }
    // Every debug log of the home, one after the other.
    QString LogText() const
    {
        QByteArray all;
        QDirIterator it(Dir.path(), {QStringLiteral("Debug_Quillet_*.txt")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all += ReadAll(it.next());
        return QString::fromUtf8(all);
    }
    static QString Text(int Number) { return FTLanguage().TranslateStr(Number); }
    QString EditorText() { return Sim.WindowText(Editor).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

    // A phrase in the default phrase file.
    TVekPhrase* AddPhrase(const QString& Autotext, const QString& Text)
    {
        TCustomVekFile* file = W().PhraseData->MainFile();
        auto* p = static_cast<TVekPhrase*>(file->Add(VekDataTypes::Phrase, Autotext, QString(), true));
        p->SetData(Text, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        p->SetAutotext(Autotext);
        return p;
    }

    QTemporaryDir Dir;
    TSimDesktop Sim;
    HWND Editor = 0;
    TFakeTray Tray;
    TFakeManager Manager;
    TFakeWait Wait;
    TFakeShellDialogs Dialogs;
    TFakeSessionNotifier Session;
    std::shared_ptr<TRecordingBoxes> Boxes;
    std::unique_ptr<TMainWindowRun> Run;

private:
    struct TEnv {
        const char* Name;
        QByteArray Value;
        bool Set;
    };
    QList<TEnv> fSavedEnv;
    TFolderSet fOldFolders;
    std::shared_ptr<TVekDialogBackend> fOldDialogs;
};
