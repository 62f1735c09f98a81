// The end of the desktop session as it comes: the X server goes away at any moment
// (idle, right after an edit, during a save, during an import, with a failed save
// waiting for its answer, during start-up), alone or with a SIGTERM just before or just
// after it. Whatever the moment, the program ends without a crash, and every edit a
// second start handed over is in the phrase file afterwards or named by the next
// start's notice of what was rescued. Also: an edit sent while the start-up message is
// open, then -shutdown; and a library holding a file whose folder is missing (an
// unmounted share).
//
// The soak's tries are random; QUILLET_SESSION_END_TRIES sets their number (a few by
// default), QUILLET_SESSION_END_SEED the seed (printed), QUILLET_SESSION_END_LIBRARY a
// library to start from (e.g. one made by make-library) in place of the generated one.

#include "QStringPrinter.h"
#include "X11Road.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <csignal>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace program_fixture;

namespace {

// Far beyond the few seconds an end takes: a program that has not ended by then hangs.
constexpr int kEndGuardMs = 40000;
constexpr int kLibrarySize = 10000;

int EnvInt(const char* Name, int Default)
{
    bool ok = false;
    const int v = qEnvironmentVariable(Name).toInt(&ok);
    return ok ? v : Default;
}

// The phrase document of a library file as it stands: the archive the program writes,
// or the plain document a library starts as.
QString LibraryText(const QString& Path)
{
    const QByteArray bytes = FileBytes(Path);
    if (bytes.startsWith("PK"))
        return StoredPhraseText(Path);
    if (bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    return QString::fromUtf8(bytes);
}

// Whether the document holds a phrase with the abbreviation (the fields are kept as
// Base64 of their UTF-8, or plain in a plain document).
bool HoldsAutotext(const QString& Document, const QString& Autotext)
{
    return Document.contains(QStringLiteral("<autotext>") + QString::fromLatin1(Autotext.toUtf8().toBase64()) +
                             QStringLiteral("</autotext>")) ||
           Document.contains(QStringLiteral("<autotext>") + Autotext + QStringLiteral("</autotext>"));
}

int PhraseCount(const QString& Document)
{
    return int(Document.count(QStringLiteral("<phrase>")));
}

enum class TMoment { Idle, AfterEdit, DuringSave, DuringImport, FailedSavePending, DuringStartUp };
enum class TSignal { Alone, Before, After };

const char* MomentName(TMoment M)
{
    switch (M) {
    case TMoment::Idle: return "idle";
    case TMoment::AfterEdit: return "right after an edit";
    case TMoment::DuringSave: return "during a save";
    case TMoment::DuringImport: return "during an import";
    case TMoment::FailedSavePending: return "with a failed save pending";
    case TMoment::DuringStartUp: return "during start-up";
    }
    return "?";
}

const char* SignalName(TSignal S)
{
    switch (S) {
    case TSignal::Alone: return "alone";
    case TSignal::Before: return "SIGTERM first";
    case TSignal::After: return "SIGTERM after";
    }
    return "?";
}

struct TTry {
    TMoment Moment = TMoment::Idle;
    bool Debug = false;
    TSignal Signal = TSignal::Alone;
    int SignalGapMs = 0; // between the SIGTERM and the server's end
    int WaitMs = 0;      // from the moment reached to the end
};

// Where an acknowledged edit was found after the end.
enum class TFound { InFile, Rescued, RequestNamed, Lost };

// What the rescue notice kept for the next start holds: the copies (as their documents)
// and the requests.
struct TNotice {
    QStringList Copies;
    QStringList Requests;
};

TNotice ReadNotice(const QString& Path)
{
    TNotice n;
    const QJsonDocument doc = QJsonDocument::fromJson(FileBytes(Path));
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        if (o.contains(QStringLiteral("request")))
            n.Requests << o.value(QStringLiteral("request")).toString();
        else
            n.Copies << o.value(QStringLiteral("savedAs")).toString();
    }
    return n;
}

class ProgramSessionEndSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Env().HasServer())
            GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    }
};

// A try: the program started on an X server of its own, brought to the moment, ended
// with the server (and a SIGTERM); what happened is told back.
struct TTryResult {
    bool Acknowledged = false; // the second start with the edit handed it over
    bool Ended = false;        // within the guard
    bool Crashed = false;      // a signal ended it
    int ExitCode = -1;
    TFound Found = TFound::Lost;
    QString Trace;
};

class TSoak {
public:
    TSoak(TQuillet& Quillet, std::mt19937& Random) : fQuillet(Quillet), fRandom(Random) {}

    TTry Draw(int Index)
    {
        TTry t;
        t.Moment = TMoment(Index % 6 == 5 ? 5 : Pick(0, 4));
        t.Debug = Pick(0, 1) == 1;
        t.Signal = TSignal(Pick(0, 2));
        t.SignalGapMs = Pick(0, 50);
        return t;
    }

    TTryResult Run(int Index, TTry& T)
    {
        TTryResult r;
        const QString autotext = QStringLiteral("qe%1").arg(Index);
        const QString edit = QStringLiteral("-execphrase={#setphrase -content edit %1 words -autotext %2}").arg(Index).arg(autotext);
        QDir(fQuillet.Path(".local/state/quillet/Debug_Quillet")).removeRecursively();
        QFile::remove(fQuillet.Path("runtime/quillet/quillet.sock"));
        auto server = std::make_unique<TXServer>();
        if (server->Display().isEmpty()) {
            r.Trace = QStringLiteral("no X server: ") + server->Error();
            return r;
        }
        fQuillet.SetEnvironment(QStringLiteral("DISPLAY"), server->Display());
        if (!fQuillet.Launch(T.Debug ? QStringList{QStringLiteral("-debug")} : QStringList{})) {
            r.Trace = QStringLiteral("not started: ") + fQuillet.Error;
            return r;
        }
        const QString socket = fQuillet.Path("runtime/quillet/quillet.sock");
        WaitUntil([&] { return QFile::exists(socket) || !fQuillet.Running(); }, 60000);
        auto log = [&] { return fQuillet.DebugLog(); };
        if (T.Moment != TMoment::DuringStartUp) {
            if (T.Debug)
                WaitUntil([&] { return log().contains(QStringLiteral("Quillet enabled [0]")) || !fQuillet.Running(); },
                          60000);
            else
                Pause(Pick(800, 2500));
        } else {
            Pause(Pick(0, 300));
        }
        const QString stored = fQuillet.Path("Documents/Quillet/phrases.phr");
        if (T.Moment == TMoment::FailedSavePending)
            ::chmod(QFile::encodeName(stored).constData(), 0444);
        const qsizetype savesBefore = log().count(QStringLiteral("Saving file:"));
        r.Acknowledged = fQuillet.SecondStart({edit});
        switch (T.Moment) {
        case TMoment::Idle:
            if (T.Debug)
                WaitUntil([&] { return log().contains(QStringLiteral("Saved all files")); }, 20000);
            else
                Pause(1200);
            T.WaitMs = Pick(0, 1000);
            break;
        case TMoment::AfterEdit: T.WaitMs = Pick(0, 50); break;
        case TMoment::DuringSave:
            if (T.Debug) {
                WaitUntil([&] { return log().count(QStringLiteral("Saving file:")) > savesBefore; }, 20000);
                T.WaitMs = Pick(0, 30);
            } else {
                T.WaitMs = Pick(30, 400);
            }
            break;
        case TMoment::DuringImport:
            fQuillet.SecondStart({QStringLiteral("-import=") + fQuillet.Path("soak.ahk")});
            T.WaitMs = Pick(0, 600);
            break;
        case TMoment::FailedSavePending:
            if (T.Debug)
                WaitUntil([&] { return log().contains(QStringLiteral("Save failed:")); }, 20000);
            else
                Pause(1500);
            T.WaitMs = Pick(0, 500);
            break;
        case TMoment::DuringStartUp: T.WaitMs = Pick(0, 50); break;
        }
        Pause(T.WaitMs);
        const pid_t program = pid_t(fQuillet.ProcessId());
        const pid_t xserver = pid_t(server->ProcessId());
        switch (T.Signal) {
        case TSignal::Alone: ::kill(xserver, SIGTERM); break;
        case TSignal::Before:
            ::kill(program, SIGTERM);
            ::usleep(useconds_t(T.SignalGapMs) * 1000);
            ::kill(xserver, SIGTERM);
            break;
        case TSignal::After:
            ::kill(xserver, SIGTERM);
            ::usleep(useconds_t(T.SignalGapMs) * 1000);
            ::kill(program, SIGTERM);
            break;
        }
        server.reset();
        r.Ended = WaitUntil([&] { return !fQuillet.Running(); }, kEndGuardMs);
        if (!r.Ended) {
            ::kill(program, SIGKILL);
            WaitUntil([&] { return !fQuillet.Running(); }, 10000);
        } else {
            r.Crashed = fQuillet.Process()->exitStatus() != QProcess::NormalExit;
            r.ExitCode = fQuillet.Process()->exitCode();
        }
        ::chmod(QFile::encodeName(stored).constData(), 0644);
        r.Found = Find(autotext);
        if (r.Crashed || !r.Ended || (r.Acknowledged && r.Found == TFound::Lost))
            r.Trace = fQuillet.Output() + QStringLiteral("\n--- log:\n") + log().right(6000);
        return r;
    }

    // The edit in the phrase file, or in a rescued copy or a request that the notice
    // for the next start names.
    TFound Find(const QString& Autotext)
    {
        if (HoldsAutotext(LibraryText(fQuillet.Path("Documents/Quillet/phrases.phr")), Autotext))
            return TFound::InFile;
        const TNotice notice = ReadNotice(fQuillet.Path(".config/quillet/rescued.json"));
        for (const QString& copy : notice.Copies)
            if (HoldsAutotext(LibraryText(copy), Autotext))
                return TFound::Rescued;
        for (const QString& request : notice.Requests)
            if (request.contains(QStringLiteral("-autotext ") + Autotext + u'}'))
                return TFound::RequestNamed;
        return TFound::Lost;
    }

    int Pick(int From, int To) { return std::uniform_int_distribution<int>(From, To)(fRandom); }
    static void Pause(int Ms)
    {
        if (Ms > 0)
            WaitUntil([] { return false; }, Ms);
    }

private:
    TQuillet& fQuillet;
    std::mt19937& fRandom;
};

} // namespace

TEST_F(ProgramSessionEndSoak, TheXServersEndAtAnyMomentLosesNoEditAndCrashesNothing)
{
    const int tries = EnvInt("QUILLET_SESSION_END_TRIES", 10);
    const unsigned seed = unsigned(EnvInt("QUILLET_SESSION_END_SEED", int(std::random_device()() & 0x7fffffff)));
    std::cout << "Session-end soak: " << tries << " tries, seed " << seed << std::endl;
    RecordProperty("seed", int(seed));
    std::mt19937 random(seed);

    TQuillet quillet(NumberedLibrary(kLibrarySize));
    ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
    const QString stored = quillet.Path("Documents/Quillet/phrases.phr");
    if (const QString library = qEnvironmentVariable("QUILLET_SESSION_END_LIBRARY"); !library.isEmpty()) {
        QFile::remove(stored);
        ASSERT_TRUE(QFile::copy(library, stored)) << library.toStdString();
        QFile::setPermissions(stored, QFile::ReadOwner | QFile::WriteOwner);
    }
    {
        QFile script(quillet.Path("soak.ahk"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        for (int i = 0; i < 400; ++i)
            script.write(QStringLiteral("::qimp%1::imported phrase %1\r\n").arg(i).toUtf8());
    }
    const int phrasesAtStart = PhraseCount(LibraryText(stored));
    ASSERT_GE(phrasesAtStart, kLibrarySize);

    TSoak soak(quillet, random);
    std::map<std::string, std::map<std::string, int>> table; // moment -> outcome -> count
    int crashes = 0, hangs = 0, lost = 0, acknowledged = 0;
    for (int i = 0; i < tries; ++i) {
        TTry t = soak.Draw(i);
        const TTryResult r = soak.Run(i, t);
        const std::string what = std::string(MomentName(t.Moment)) + ", " + SignalName(t.Signal) +
                                 (t.Debug ? ", -debug" : "");
        SCOPED_TRACE("try " + std::to_string(i) + ": " + what + ", gap " + std::to_string(t.SignalGapMs) + " ms, wait " +
                     std::to_string(t.WaitMs) + " ms");
        const char* outcome = !r.Ended ? "hung" : r.Crashed ? "crashed" : !r.Acknowledged ? "not acknowledged"
                              : r.Found == TFound::InFile ? "in the file" : r.Found == TFound::Rescued ? "rescued copy"
                              : r.Found == TFound::RequestNamed ? "request named" : "LOST";
        std::cout << "try " << i << ": " << what << ", gap " << t.SignalGapMs << " ms, wait " << t.WaitMs
                  << " ms: exit " << r.ExitCode << ", " << outcome << std::endl;
        ++table[MomentName(t.Moment)][outcome];
        crashes += r.Crashed;
        hangs += !r.Ended;
        acknowledged += r.Acknowledged;
        lost += r.Acknowledged && r.Found == TFound::Lost;
        EXPECT_TRUE(r.Ended) << r.Trace.toStdString();
        EXPECT_FALSE(r.Crashed) << r.Trace.toStdString();
        if (r.Acknowledged) {
            EXPECT_NE(r.Found, TFound::Lost) << r.Trace.toStdString();
        }
        // The library is whole: nothing set it aside, no phrase went.
        const QString document = LibraryText(stored);
        EXPECT_GE(PhraseCount(document), phrasesAtStart);
        EXPECT_TRUE(QDir(quillet.Path("Documents/Quillet")).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
        if (HasFatalFailure())
            break;
    }
    std::cout << "Session-end soak: " << tries << " tries, " << acknowledged << " edits acknowledged, " << lost
              << " lost, " << crashes << " crashes, " << hangs << " hangs" << std::endl;
    for (const auto& [moment, outcomes] : table) {
        std::cout << "  " << moment << ":";
        for (const auto& [outcome, count] : outcomes)
            std::cout << " " << outcome << " " << count << ";";
        std::cout << std::endl;
    }

    // The next start opens the library whole, tells what was rescued at the last end
    // once, and ends cleanly when asked.
    const bool notice = QFileInfo::exists(quillet.Path(".config/quillet/rescued.json"));
    QDir(quillet.Path(".local/state/quillet/Debug_Quillet")).removeRecursively();
    auto server = std::make_unique<TXServer>();
    ASSERT_FALSE(server->Display().isEmpty()) << server->Error().toStdString();
    quillet.SetEnvironment(QStringLiteral("DISPLAY"), server->Display());
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}));
    ASSERT_TRUE(WaitUntil([&] {
        return quillet.DebugLog().contains(QStringLiteral("Quillet enabled [0]")) || !quillet.Running();
    }, 60000)) << quillet.DebugLog().toStdString();
    if (notice) {
        EXPECT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(QStringLiteral("rescued at the last end")); }))
            << quillet.DebugLog().right(3000).toStdString();
    }
    EXPECT_FALSE(quillet.DebugLog().contains(QStringLiteral("moved aside"))) << quillet.DebugLog().toStdString();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, kEndGuardMs));
    EXPECT_EQ(quillet.Process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillet.Process()->exitCode(), 0) << quillet.Output().toStdString();
}

namespace {

class ProgramSessionEndCases : public TDesktopTest<> {};

// Types the abbreviation and a blank into a fresh editor; true when the expansion came.
bool ExpandsIn(const QString& Autotext, const QString& Text)
{
    TTargetEditor editor;
    if (!editor.Started() || !editor.Focus())
        return false;
    Env().Xdotool({QStringLiteral("type"), QStringLiteral("x ") + Autotext + u' '});
    return editor.WaitForText(QStringLiteral("x ") + Text + u' ');
}

} // namespace

// The main phrase file is set aside at start (it is empty, as no save leaves it) and the
// start-up message says so; meanwhile a second start hands over an edit and another asks
// the program to end. The edit is carried out before the end: it is in the phrase file,
// and expands after a restart.
TEST_F(ProgramSessionEndCases, AnEditSentWhileTheStartUpMessageIsOpenIsCarriedOutBeforeTheEnd)
{
    TQuillet quillet(NumberedLibrary(10));
    ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
    const QString stored = quillet.Path("Documents/Quillet/phrases.phr");
    {
        QFile empty(stored);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}));
    ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(QStringLiteral("moved aside")) || !quillet.Running(); },
                          60000))
        << quillet.DebugLog().toStdString();
    // The message shows (a window of the program), and start-up waits for its answer.
    ASSERT_TRUE(WaitUntil([&] { return !quillet.VisibleWindows().isEmpty() || !quillet.Running(); }));
    ASSERT_TRUE(quillet.Running()) << quillet.Output().toStdString();
    EXPECT_FALSE(quillet.DebugLog().contains(QStringLiteral("Start-up Complete")));
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase={#setphrase -content new words -autotext qnew}")}));
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, 40000)) << quillet.DebugLog().toStdString();
    EXPECT_EQ(quillet.Process()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillet.Process()->exitCode(), 0) << quillet.Output().toStdString();
    EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("Carried out at the end")))
        << quillet.DebugLog().right(4000).toStdString();
    EXPECT_TRUE(HoldsAutotext(LibraryText(stored), QStringLiteral("qnew"))) << quillet.DebugLog().right(4000).toStdString();

    ASSERT_TRUE(quillet.Start()) << quillet.Error.toStdString();
    EXPECT_TRUE(ExpandsIn(QStringLiteral("qnew"), QStringLiteral("new words")));
}

// A phrase file of the library lies in a folder that is missing at start (a share that
// is not mounted). Typing expands the main file's phrases, no failed-save question
// holds expansion up, and after the end no folder was made where the file was.
TEST_F(ProgramSessionEndCases, AFileAtAMissingFolderHoldsNothingUpAndNoFolderIsMadeForIt)
{
    TQuillet quillet({ByTheWay()});
    ASSERT_TRUE(quillet.Error.isEmpty()) << quillet.Error.toStdString();
    QTemporaryDir outside;
    const QString share = outside.filePath(QStringLiteral("mnt/share"));
    ASSERT_TRUE(QDir().mkpath(share));
    QString error;
    ASSERT_TRUE(WritePhraseFile(share + QStringLiteral("/team.phr"),
                                {{QStringLiteral("qteam"), QStringLiteral("team words")}}, &error))
        << error.toStdString();
    // The list of open files names the main file and the one on the share.
    auto field = [](const char* Name, const QString& Value) {
        return QStringLiteral("<%1>%2</%1>\r\n").arg(QLatin1String(Name), QString::fromLatin1(Value.toUtf8().toBase64()));
    };
    QString list = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n");
    // The file on the share keeps no cache copy: nothing stands in for it while the
    // share is away.
    list += QStringLiteral("<file>") + field("description", QStringLiteral("Phrase file")) +
            field("location", quillet.Path("Documents/Quillet/phrases.phr")) +
            QStringLiteral("<cacheloaded>False</cacheloaded>\r\n</file>\r\n");
    list += QStringLiteral("<file>") + field("description", QStringLiteral("Team")) +
            field("location", share + QStringLiteral("/team.phr")) +
            QStringLiteral("<docache>False</docache>\r\n<cacheloaded>False</cacheloaded>\r\n</file>\r\n");
    list += QStringLiteral("</xml>\r\n");
    {
        QDir().mkpath(quillet.Path(".config/quillet"));
        QFile f(quillet.Path(".config/quillet/phrasefiles.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(list.toUtf8()) > 0);
    }
    // A first run reads the file on the share (and keeps its cache copy); then the share
    // goes away.
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    EXPECT_TRUE(ExpandsIn(QStringLiteral("qteam"), QStringLiteral("team words")));
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, 40000));
    ASSERT_TRUE(QDir(outside.filePath(QStringLiteral("mnt"))).removeRecursively());
    QDir(quillet.Path(".local/state/quillet/Debug_Quillet")).removeRecursively();

    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.DebugLog().contains(QStringLiteral("team.phr"))) << quillet.DebugLog().toStdString();
    const qsizetype windows = quillet.VisibleWindows().size();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ExpandsIn(QStringLiteral("btw"), QStringLiteral("by the way"))) << i;
    EXPECT_FALSE(quillet.DebugLog().contains(QStringLiteral("Save failed"))) << quillet.DebugLog().toStdString();
    // No question came up (the failed-save one would be a window more; a window of the
    // start may have gone meanwhile, on a slow machine).
    EXPECT_LE(quillet.VisibleWindows().size(), windows) << quillet.WindowsShown().toStdString();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }, 40000));
    EXPECT_EQ(quillet.Process()->exitCode(), 0) << quillet.DebugLog().right(4000).toStdString();
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("mnt"))));
    EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("team.phr")));
}
