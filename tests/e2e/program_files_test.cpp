// The program's phrase file on a disk that fills up, and odd things in the main file's
// place at start: edits whose save failed survive the end (saved elsewhere, the place
// told), a new failure after a success is shown again, the failed-save dialog leaves
// the keyboard with the program being typed into, and nothing is written through a
// link to a device.

#include "LibraryNames.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace program_fixture;

namespace {

// The program writes an abbreviation base64-encoded (UTF-8).
QString StoredAutotext(const char* Value)
{
    return QStringLiteral("<autotext>%1</autotext>").arg(QString::fromLatin1(QByteArray(Value).toBase64()));
}

// A small file system of its own (tmpfs) on a folder, taken down with the object.
class TSmallDisk {
public:
    TSmallDisk(const QString& Folder, const char* Size) : fFolder(QFile::encodeName(Folder))
    {
        Mounted = ::geteuid() == 0 &&
                  ::mount("tmpfs", fFolder.constData(), "tmpfs", 0, (QByteArray("size=") + Size).constData()) == 0;
    }
    ~TSmallDisk()
    {
        if (Mounted)
            ::umount2(fFolder.constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;
    // Fills what is left with a file of its own.
    void Fill()
    {
        QFile f(QFile::decodeName(fFolder) + QStringLiteral("/filler"));
        if (!f.open(QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
    }
    void Free() { QFile::remove(QFile::decodeName(fFolder) + QStringLiteral("/filler")); }
    bool Mounted = false;

private:
    QByteArray fFolder;
};

class ProgramFiles : public TDesktopTest<> {};

// A window the program opened unasked takes the keyboard at the user's click.
::testing::AssertionResult ClickForTheKeyboard(TQuillet& quillet, const QString& window)
{
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("20"),
                   QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
    const bool taken = WaitUntil([&] {
        Display* d = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        const bool has = d && ProcessHasFocus(d, quillet.ProcessId());
        if (d)
            XCloseDisplay(d);
        return has;
    }, 5000);
    if (!taken)
        return ::testing::AssertionFailure() << "the click did not give the window the keyboard";
    return ::testing::AssertionSuccess();
}

// The failed-save dialog of a phrase made by a second start shows; the editor keeps the
// keyboard (what is typed reaches it); a click gives the dialog the keyboard, and Esc
// closes it.
void ExpectFailedSaveBesideTheEditor(TQuillet& quillet, TTargetEditor& editor, const QString& Typed)
{
    QString dialog;
    ASSERT_TRUE(WaitUntil([&] {
        dialog = Env()
                     .Xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--pid"), QString::number(quillet.ProcessId()), QStringLiteral("--name"),
                               QStringLiteral("Error")})
                     .section(u'\n', 0, 0);
        return !dialog.isEmpty();
    })) << "no failed-save dialog; windows:" << quillet.WindowsShown().toStdString();
    Screenshot(QStringLiteral("failed-save-dialog.png"));
    Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    EXPECT_FALSE(ProcessHasFocus(dpy, quillet.ProcessId())) << quillet.WindowsShown().toStdString();
    XCloseDisplay(dpy);
    // What the user types goes on reaching the editor.
    const QString before = editor.Text();
    Env().Xdotool({QStringLiteral("type"), Typed + QStringLiteral(" typed on ")});
    EXPECT_TRUE(editor.WaitForText(before + Typed + QStringLiteral(" typed on "))) << editor.Text().toStdString();
    // A click on the dialog gives it the keyboard; Esc closes it.
    ASSERT_TRUE(ClickForTheKeyboard(quillet, dialog));
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(quillet.WaitUntilClosed(dialog));
    ASSERT_TRUE(editor.Focus());
}

// A full disk under the phrase file: each failed save shows its dialog (also the same
// failure again after a save that went through), the typing goes on in the editor, and
// at the end the unsaved phrase goes to the data folder, as the log says.
TEST_F(ProgramFiles, EditsOnAFullDiskSurviveTheEndAndEveryNewFailureIsShown)
{
    TQuillet quillet({ByTheWay()});
    const QString docs = quillet.Path("Documents/Quillet");
    const QString stored = docs + QStringLiteral("/phrases.phr");
    const QByteArray library = FileBytes(stored);
    TSmallDisk disk(docs, "1m");
    if (!disk.Mounted)
        GTEST_SKIP() << "a small file system needs root (mount -t tmpfs)";
    {
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(library) == library.size());
    }
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}));
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());

    disk.Fill();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase={#setphrase -autotext nwa -content first new}")}));
    ExpectFailedSaveBesideTheEditor(quillet, editor, QStringLiteral("a"));
    // Room again: the next change is saved.
    disk.Free();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase={#setphrase -autotext nwb -content second new}")}));
    ASSERT_TRUE(WaitUntil([&] { return StoredPhraseText(stored).contains(StoredAutotext("nwb")); }))
        << quillet.DebugLog().toStdString();
    // Full again, for the same reason: shown again.
    disk.Fill();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase={#setphrase -autotext nwc -content third new}")}));
    ExpectFailedSaveBesideTheEditor(quillet, editor, QStringLiteral("c"));

    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    const QDir data(quillet.Path(".config/quillet"));
    const QStringList copies = data.entryList({QStringLiteral("phrases.unsaved-*.phr")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << quillet.DebugLog().toStdString();
    const QString copy = data.absoluteFilePath(copies[0]);
    const QString rescued = StoredPhraseText(copy);
    for (const char* a : {"btw", "nwa", "nwb", "nwc"})
        EXPECT_TRUE(rescued.contains(StoredAutotext(a))) << a;
    EXPECT_FALSE(StoredPhraseText(stored).contains(StoredAutotext("nwc")));
    EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("They were saved as ") + copy))
        << quillet.DebugLog().toStdString();
}

// Each odd thing in the main file's place at start gets one message and is kept aside
// as it stands; the library starts empty and works; a device at the end of a link is
// neither written to nor replaced.
TEST_F(ProgramFiles, OddMainFilesGetAMessageAndAreKeptAside)
{
    const bool root = ::geteuid() == 0;
    const struct {
        const char* What;
        int Kind; // 0 empty file, 1 folder, 2 named pipe, 3 link to a device
    } cases[] = {{"empty file", 0}, {"folder", 1}, {"named pipe", 2}, {"link to a device", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Kind == 3 && !root)
            continue; // a device node of its own needs root
        TQuillet quillet;
        const QString docs = quillet.Path("Documents/Quillet");
        const QByteArray main = QFile::encodeName(docs + QStringLiteral("/phrases.phr"));
        const QByteArray node = QFile::encodeName(quillet.Path("node"));
        switch (c.Kind) {
        case 0: ASSERT_TRUE(QFile(QFile::decodeName(main)).open(QIODevice::WriteOnly)); break;
        case 1: ASSERT_TRUE(QDir().mkdir(QFile::decodeName(main))); break;
        case 2: ASSERT_EQ(::mkfifo(main.constData(), 0600), 0); break;
        default:
            // The null device's numbers, on a node of the test's own.
            ASSERT_EQ(::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
            ASSERT_EQ(::symlink(node.constData(), main.constData()), 0);
        }
        ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}));
        const QString box = quillet.ActivateWindowNamed(QStringLiteral("Error"));
        ASSERT_FALSE(box.isEmpty()) << quillet.WindowsShown().toStdString();
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(quillet.WaitUntilClosed(box));
        ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
        const QStringList kept =
            QDir(docs).entryList({QStringLiteral("phrases.damaged-*.phr")}, QDir::AllEntries | QDir::System);
        EXPECT_EQ(kept.size(), 1);
        EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("The file was moved aside to ")));
        // The library works: a phrase made now expands.
        ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase={#setphrase -autotext nw -content works}")}));
        {
            TTargetEditor editor;
            ASSERT_TRUE(editor.Started() && editor.Focus());
            Env().Xdotool({QStringLiteral("type"), QStringLiteral("x nw ")});
            EXPECT_TRUE(editor.WaitForText(QStringLiteral("x works "))) << editor.Text().toStdString();
        }
        ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
        ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
        struct stat st {};
        EXPECT_EQ(::lstat(main.constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        if (c.Kind == 3) {
            ASSERT_EQ(::lstat(node.constData(), &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode));
            EXPECT_EQ(st.st_rdev, makedev(1, 3));
        }
    }
}

// A phrase document's save that failed, at an end nobody watched (-shutdown): the next
// start tells where the changes went and how to take them back, once, with and without
// a notification area; the start after that says nothing.
class ProgramRescueNotice : public TDesktopTest<::testing::TestWithParam<bool>> {};

TEST_P(ProgramRescueNotice, ChangesRescuedAtAnUnwatchedEndAreToldOnceAtTheNextStart)
{
    const bool tray = GetParam();
    const QString trayerPath = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (tray && trayerPath.isEmpty())
        GTEST_SKIP() << "trayer is not installed: no tray host (scripts/install-deps.sh installs it)";
    TTestProcess trayer;
    if (tray) {
        ASSERT_TRUE(StartTrayer(trayer, trayerPath));
        Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        ASSERT_NE(dpy, nullptr);
        const bool owned = WaitUntil([&] { return TrayOwned(dpy); });
        XCloseDisplay(dpy);
        ASSERT_TRUE(owned);
    }
    TQuillet quillet({ByTheWay()});
    const QString stored = quillet.Path("Documents/Quillet/phrases.phr");
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}));
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
    {
        TTargetEditor editor;
        ASSERT_TRUE(editor.Started() && editor.Focus());
        ASSERT_TRUE(QFile::setPermissions(stored, QFileDevice::ReadOwner));
        ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-execphrase={#setphrase -autotext nwa -content kept aside}")}));
        ExpectFailedSaveBesideTheEditor(quillet, editor, QStringLiteral("a"));
    }
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    ASSERT_TRUE(QFile::setPermissions(stored, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QDir docs(quillet.Path("Documents/Quillet"));
    const QStringList copies = docs.entryList({QStringLiteral("phrases.unsaved-*.phr")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << quillet.DebugLog().toStdString();
    const QString copy = docs.absoluteFilePath(copies[0]);
    EXPECT_TRUE(StoredPhraseText(copy).contains(StoredAutotext("nwa")));

    // The next start: the notice names the phrase file and where its changes are.
    const QString told = QStringLiteral("Changes rescued at the last end: ");
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}));
    const QString notice = quillet.ActivateWindowNamed(QStringLiteral("Information"));
    ASSERT_FALSE(notice.isEmpty()) << quillet.WindowsShown().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return quillet.DebugLog().contains(told); })) << quillet.DebugLog().toStdString();
    const QString log = quillet.DebugLog();
    const QString line = log.mid(log.indexOf(told)).section(QStringLiteral("Import/Export"), 0, 0);
    EXPECT_TRUE(line.contains(stored + QStringLiteral(": saved as ") + copy)) << line.toStdString();
    if (const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QThread::msleep(300);
        QGuiApplication::primaryScreen()
            ->grabWindow(notice.toULong())
            .save(dir + QStringLiteral("/rescued-changes-notice-%1.png").arg(tray ? "tray" : "no-tray"));
    }
    // Shown at the start, unasked: it takes the keyboard at a click.
    ASSERT_TRUE(ClickForTheKeyboard(quillet, notice));
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(quillet.WaitUntilClosed(notice));
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));

    // The start after: nothing more to tell (a probe after the start shows the start's
    // queued work was done).
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}));
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
    ASSERT_TRUE(quillet.Settle()) << quillet.Error.toStdString();
    EXPECT_EQ(quillet.DebugLog().count(told), 1);
    EXPECT_FALSE(quillet.WindowsShown().contains(QStringLiteral("\"Information\""))) << quillet.WindowsShown().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktop, ProgramRescueNotice, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("WithTray") : std::string("WithoutTray"); });

} // namespace

// A start whose archive library is unusable (one without its functions under its name):
// the program runs and says why the phrase file could not be read, naming the library,
// and the file stays as it was, neither moved aside nor written over.
TEST_F(ProgramFiles, WithoutItsArchiveLibraryTheStartSaysWhyAndLeavesThePhraseFileAlone)
{
    TQuillet quillet({ByTheWay()});
    const QString docs = quillet.Path("Documents/Quillet");
    const QString stored = docs + QStringLiteral("/phrases.phr");
    const QByteArray library = FileBytes(stored);
    ASSERT_FALSE(library.isEmpty());
    quillet.SetEnvironmentValue(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(QUILLET_EMPTY_ZIP_DIR));
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}));
    const QString box = quillet.ActivateWindowNamed(QStringLiteral("Error"));
    ASSERT_FALSE(box.isEmpty()) << quillet.WindowsShown().toStdString() << quillet.DebugLog().toStdString();
    Screenshot(QGuiApplication::primaryScreen()->geometry(), QStringLiteral("no-archive-library.png"));
    // Shown at the start, unasked: it takes the keyboard at a click.
    ASSERT_TRUE(ClickForTheKeyboard(quillet, box));
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(quillet.WaitUntilClosed(box));
    ASSERT_TRUE(quillet.Ready()) << quillet.Error.toStdString();
    const QString why = QStringLiteral("the archive library (%1) has no function").arg(QStringLiteral(QUILLET_ZIP_SONAME));
    EXPECT_TRUE(quillet.DebugLog().contains(why)) << quillet.DebugLog().toStdString();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("-shutdown")}));
    ASSERT_TRUE(WaitUntil([&] { return !quillet.Running(); }));
    EXPECT_EQ(FileBytes(stored), library);
    EXPECT_EQ(QDir(docs).entryList({QStringLiteral("phrases.*-*.phr")}, QDir::Files), QStringList());
}
