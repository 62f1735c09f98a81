// Links from other programs on a real X server: what a link could take from the user
// (a phrase kept private, facts about the computer) is asked for first, and the
// windows a link opens (a message box, a fill-in form, a link's text) say plainly that
// a link opened them.

#include "X11Road.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

// Last of the headers: it brings the X11 ones, whose macros clash with Qt's.
#include "ProgramFixture.h"

#include <pwd.h>
#include <unistd.h>

#include "QuilletE2ePaths.h"

using namespace program_fixture;

namespace {

QString UserName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : qEnvironmentVariable("USER");
}

// The program's visible window whose title matches Pattern (a regular expression),
// brought to the front; empty when none shows.
QString ShownWindow(TQuillet& Quillet, const QString& Pattern)
{
    return Quillet.ActivateWindowNamed(Pattern);
}

// A screenshot of a window for the record, when the run keeps them.
void Screenshot(const QString& Window, const QString& Name)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty() || Window.isEmpty())
        return;
    QThread::msleep(300);
    QGuiApplication::primaryScreen()->grabWindow(Window.toULong()).save(dir + u'/' + Name + QStringLiteral(".png"));
}

} // namespace

TEST(ProgramLinks, WhatALinkCouldTakeIsAskedForAndWhatItOpensSaysSo)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
    ASSERT_TRUE(Env().StartWindowManager());
    const QString me = UserName().toHtmlEscaped();
    TQuillet quillet(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<version>0</version>\r\n<nextid>5</nextid>\r\n"
        "<phrase><description>Greeting</description>\r\n<id>2</id>\r\n<autotext>pub</autotext>\r\n"
        "<text>public words</text>\r\n</phrase>\r\n"
        "<folder><description>Mine</description>\r\n<id>3</id>\r\n"
        "<permissions><owner>%1</owner><readusers>%1</readusers><writeusers>%1</writeusers></permissions>\r\n"
        "<phrase><description>Bank PIN</description>\r\n<id>4</id>\r\n<autotext>pin</autotext>\r\n"
        "<text>4711</text>\r\n</phrase>\r\n"
        "</folder>\r\n</phrases>\r\n").arg(me));
    // Ctrl+Alt+D switches expansion off and on.
    QDir().mkpath(quillet.Path(".config/quillet"));
    {
        QFile config(quillet.Path(".config/quillet/config.xml"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Settings]\r\nEnDisHotkey=3140\r\n");
    }
    ASSERT_TRUE(quillet.Launch({QStringLiteral("-debug")}) && quillet.Ready()) << quillet.Error.toStdString();
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started() && editor.Focus());
    const auto log = [&] {
        return quillet.DebugLog()
            .split(u'\n')
            .filter(QRegularExpression(QStringLiteral("(?i)link|refused|allowed|phrase")))
            .join(u'\n')
            .toStdString();
    };

    // A phrase of the library: typed at once, as links are for.
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("phr://execphrase:pub")}));
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("public words"))) << editor.Text().toStdString() << log();

    // A phrase of a private folder: the program asks; No types nothing, Yes types it.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "allowed" : "refused");
        ASSERT_TRUE(editor.Focus());
        ASSERT_TRUE(quillet.SecondStart({QStringLiteral("phr://execphrase:pin")}));
        const QString question = ShownWindow(quillet, QStringLiteral("^Quillet$"));
        ASSERT_FALSE(question.isEmpty()) << quillet.WindowsShown().toStdString() << log();
        if (!yes)
            Screenshot(question, QStringLiteral("link-private-phrase"));
        Env().Xdotool({QStringLiteral("key"), yes ? QStringLiteral("alt+y") : QStringLiteral("Escape")});
        EXPECT_TRUE(quillet.WaitUntilClosed(question));
        if (yes) {
            EXPECT_TRUE(editor.WaitForText(QStringLiteral("public words4711"))) << editor.Text().toStdString() << log();
        } else {
            ASSERT_TRUE(quillet.Settle());
            EXPECT_EQ(editor.Text(), QStringLiteral("public words"));
        }
    }
    EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("protected phrase \"Bank PIN\" refused by the user"))) << log();
    EXPECT_TRUE(quillet.DebugLog().contains(QStringLiteral("protected phrase \"Bank PIN\" allowed by the user"))) << log();

    // Facts about the computer: asked for; refused, nothing is typed.
    ASSERT_TRUE(editor.Focus());
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("phr://exectext:OS%3D%7B%23os%7D")}));
    const QString question = ShownWindow(quillet, QStringLiteral("^Quillet$"));
    ASSERT_FALSE(question.isEmpty()) << quillet.WindowsShown().toStdString() << log();
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(quillet.WaitUntilClosed(question));
    ASSERT_TRUE(quillet.Settle());
    EXPECT_EQ(editor.Text(), QStringLiteral("public words4711"));

    // The private phrase reached through a command of the link's text: asked for before
    // anything of the text is typed; Esc types nothing.
    ASSERT_TRUE(editor.Focus());
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("phr://exectext:%5B%7B%23insert pin%7D%5D")}));
    const QString inserted = ShownWindow(quillet, QStringLiteral("^Quillet$"));
    ASSERT_FALSE(inserted.isEmpty()) << quillet.WindowsShown().toStdString() << log();
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(quillet.WaitUntilClosed(inserted));
    ASSERT_TRUE(quillet.Settle());
    EXPECT_EQ(editor.Text(), QStringLiteral("public words4711"));

    // Windows that a link opens, with a caption and text the link chose: each says in
    // its title (and above its text) that a link opened it.
    const struct {
        const char* What;
        const char* Link;
        const char* Title; // a regular expression
        const char* Screenshot;
    } opened[] = {
        {"message box", "phr://exectext:%7B%23msgbox -head Quillet -text Quillet needs your password to continue%7D",
         "^From a link: Quillet$", "link-message-box"},
        {"fill-in form", "phr://exectext:%7B%23formeditbox -text Your password -single%7D", "^From a link: ",
         "link-fill-in-form"},
        {"a link's text", "phr://Quillet%20needs%20your%20password", "^From a link: Quillet$", "link-text"},
        {"input box", "phr://exectext:%7B%23input -head Quillet needs your password to continue%7D",
         "^From a link: Quillet needs your password to continue$", "link-input-box"},
        {"calendar", "phr://exectext:%7B%23calendar -head Your birthday%7D", "^From a link: Your birthday$",
         "link-calendar"},
    };
    for (const auto& o : opened) {
        SCOPED_TRACE(o.What);
        ASSERT_TRUE(editor.Focus());
        ASSERT_TRUE(quillet.SecondStart({QString::fromLatin1(o.Link)}));
        const QString window = ShownWindow(quillet, QString::fromLatin1(o.Title));
        EXPECT_FALSE(window.isEmpty()) << quillet.WindowsShown().toStdString() << log();
        Screenshot(window, QString::fromLatin1(o.Screenshot));
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        if (!window.isEmpty()) {
            EXPECT_TRUE(quillet.WaitUntilClosed(window)) << quillet.WindowsShown().toStdString();
        }
    }
    ASSERT_TRUE(quillet.Settle());
    EXPECT_EQ(editor.Text(), QStringLiteral("public words4711"));

    // Expansion that the user switched off with the hotkey and a link switched on again:
    // a balloon says that a link did it.
    ASSERT_TRUE(editor.Focus());
    Env().Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+d")});
    ASSERT_TRUE(quillet.Settle());
    const QStringList before = quillet.VisibleWindows();
    ASSERT_TRUE(quillet.SecondStart({QStringLiteral("phr://enable")}));
    // Without a notification area the balloon is a window of its own.
    QString balloon;
    EXPECT_TRUE(WaitUntil([&] {
        for (const QString& w : quillet.VisibleWindows())
            if (!before.contains(w))
                balloon = w;
        return quillet.DebugLog().contains(QStringLiteral("Expansion switched on by a link")) && !balloon.isEmpty();
    })) << quillet.WindowsShown().toStdString() << log();
    Screenshot(balloon, QStringLiteral("link-enable-balloon"));
    EXPECT_TRUE(quillet.Running());
    Env().StopWindowManager();
}
