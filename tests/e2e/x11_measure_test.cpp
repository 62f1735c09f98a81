// Measures of the main road on a real X server, reported and never asserted: the
// time from the ending character to the last character of the phrase in the target
// editor, for phrases of 10, 1,000 and 10,000 characters by clipboard and by keys,
// and the rate at which the desktop types text. Every text must arrive exactly.
// The times include the X server, xdotool and the editor: the time the same tools
// take for one plain key (the baseline) is reported beside them.

#include "X11Road.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

TX11TestEnv& Env()
{
    return TX11TestEnv::Instance();
}

// Text of the given length with characters of several scripts and planes' worth of
// keys: ASCII, Latin-1, a symbol no layout has.
QString MixedText(int length)
{
    static const QString pattern = QStringLiteral("by the way café ☕ Grüße ");
    QString s;
    s.reserve(length);
    while (s.size() < length)
        s += pattern;
    s.truncate(length);
    return s;
}

void Report(const char* what, double value, const char* unit)
{
    std::printf("[ MEASURE  ] %-58s %10.1f %s\n", what, value, unit);
    std::fflush(stdout);
    ::testing::Test::RecordProperty(what, QString::number(value, 'f', 1).toStdString());
}

// Watches the editor's text from a thread of its own: the program runs its road on
// the test's main thread and may pause there after the text is out.
class TTextWatcher {
public:
    TTextWatcher(const QString& report, const QString& phrase, const QString& whole)
        : fThread([=, this] {
              QElapsedTimer t;
              t.start();
              while (!fStop) {
                  QFile f(report);
                  const QString now = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
                  if (fPhrase < 0 && now.startsWith(phrase))
                      fPhrase = t.elapsed();
                  if (now == whole) {
                      fWhole = t.elapsed();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          })
    {
    }
    ~TTextWatcher()
    {
        fStop = true;
        fThread.join();
    }
    qint64 Phrase() const { return fPhrase; }
    qint64 Whole() const { return fWhole; }

private:
    std::atomic<bool> fStop{false};
    std::atomic<qint64> fPhrase{-1};
    std::atomic<qint64> fWhole{-1};
    std::thread fThread;
};

struct TLatencyCase {
    int Length;
    bool ByKeys;
};

class X11Measure : public ::testing::TestWithParam<TLatencyCase> {
protected:
    void SetUp() override
    {
        if (!Env().HasServer())
            GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    }
};

TEST_P(X11Measure, EndingCharacterToLastCharacterInTheTarget)
{
    const TLatencyCase& c = GetParam();
    ASSERT_TRUE(Env().StartWindowManager());
    TX11Road road;
    ASSERT_TRUE(road.Desk) << road.Error.toStdString();
    const QString text = MixedText(c.Length);
    road.Phrase({QStringLiteral("zqx"), (c.ByKeys ? QStringLiteral("{#pasteoptions -method kbk}") : QString()) + text});
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(road.Start());
    ASSERT_TRUE(editor.Focus());

    // The tools' own time for one key.
    qint64 baseline = -1;
    {
        TTextWatcher watch(editor.ReportPath(), QStringLiteral("x"), QStringLiteral("x"));
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("x")});
        ASSERT_TRUE(WaitUntil([&] { return watch.Whole() >= 0; }));
        baseline = watch.Whole();
    }
    Env().Xdotool({QStringLiteral("type"), QStringLiteral(" zqx")});
    ASSERT_TRUE(editor.WaitForText(QStringLiteral("x zqx")));

    road.Log.clear();
    // The phrase, and then the ending character typed again after it.
    const QString phrase = QStringLiteral("x ") + text;
    const QString expected = phrase + QLatin1Char(' ');
    qint64 total = -1, trailing = -1;
    {
        TTextWatcher watch(editor.ReportPath(), phrase, expected);
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("space")});
        ASSERT_TRUE(WaitUntil([&] { return watch.Whole() >= 0; }, 120000)) << editor.Text().right(300).toStdString();
        total = watch.Phrase();
        trailing = watch.Whole();
    }
    EXPECT_TRUE(WaitUntil([&] { return !road.Wnd->Input.fisPasting; }));

    const bool keys = road.Log.contains(QStringLiteral("Pasting with Key By Key paste, mode 0"));
    const bool clipboard = road.Log.contains(QStringLiteral("Pasting with Clipboard paste"));
    EXPECT_NE(keys, clipboard);
    const TMainSettings& s = road.Wnd->Settings;
    // The pauses the road prescribes before the last character arrives.
    const int pauses = clipboard ? s.PasteDelay + (s.ClbDelay + 100) / 10 + s.ClbDelay
                                 : s.PasteDelay + s.KeyDelay * c.Length;
    const QByteArray name = QStringLiteral("%1 chars by %2").arg(c.Length).arg(keys ? "keys" : "clipboard").toUtf8();
    Report((name + ": ending character to last character").constData(), double(total), "ms");
    Report((name + ": of which prescribed pauses").constData(), double(pauses), "ms");
    Report((name + ": tools' time for one key (baseline)").constData(), double(baseline), "ms");
    Report((name + ": beyond pauses and baseline").constData(), double(total - pauses - baseline), "ms");
    Report((name + ": ending character typed again").constData(), double(trailing), "ms");
    if (keys && total - pauses - baseline > 0)
        Report((name + ": characters per second").constData(),
               1000.0 * c.Length / double(total - pauses - baseline), "chars/s");
    EXPECT_EQ(road.Desk->OwnKeyCounts().Unseen, 0);
}

INSTANTIATE_TEST_SUITE_P(Phrases, X11Measure,
                         ::testing::Values(TLatencyCase{10, false}, TLatencyCase{1000, false},
                                           TLatencyCase{10000, false}, TLatencyCase{10, true},
                                           TLatencyCase{1000, true}, TLatencyCase{10000, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.Length) + (info.param.ByKeys ? "ByKeys" : "ByClipboard");
                         });

TEST(X11MeasureDesktop, TypingRateOfTheDesktop)
{
    if (!Env().HasServer())
        GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    QString error;
    auto desk = TX11Desktop::Open({}, nullptr, &error);
    ASSERT_TRUE(desk) << error.toStdString();
    SetDesktop(desk.get());
    for (const bool ascii : {true, false}) {
        TTargetEditor editor(ascii ? QStringLiteral("ASCII") : QStringLiteral("Mixed"));
        ASSERT_TRUE(editor.Started());
        ASSERT_TRUE(editor.Focus());
        const QString text = ascii ? QStringLiteral("by the way ").repeated(910).left(10000) : MixedText(10000);
        QElapsedTimer t;
        t.start();
        TypeTextUnicode(text, InjectedInputMarker);
        const qint64 sent = t.elapsed();
        ASSERT_TRUE(editor.WaitForText(text, 120000));
        const qint64 arrived = t.elapsed();
        const char* kind = ascii ? "ASCII" : "mixed";
        Report(QStringLiteral("10000 %1 chars typed by the desktop: sent").arg(kind).toUtf8().constData(),
               double(sent), "ms");
        Report(QStringLiteral("10000 %1 chars typed by the desktop: in the editor").arg(kind).toUtf8().constData(),
               double(arrived), "ms");
        Report(QStringLiteral("10000 %1 chars typed by the desktop: rate").arg(kind).toUtf8().constData(),
               10000.0 * 1000.0 / double(arrived), "chars/s");
    }
    SetDesktop(nullptr);
}

} // namespace
