// Measures of the main road on a real X server, reported and never asserted: the
// time from the ending character to the last character of the phrase in the target
// editor, for phrases of 10, 1,000 and 10,000 characters by clipboard and by keys
// (the median of 20 runs, of 3 for the longest), and the rate at which the desktop
// types text. Every text must arrive exactly.
// The times include the X server, xdotool and the editor: the time the same tools
// take for one plain key (the baseline) is reported beside them.

#include "X11Road.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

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

// Runs xdotool and waits until it ended and the condition holds. Meanwhile the test's
// thread waits in the event loop as the program's own does: what the program is sent
// (the recorded keys, another program's clipboard requests) is handled as soon as it
// arrives, and not only every few milliseconds. With Growing (the size of what the
// target shows, say) the guard counts from the last time it grew, not from the start:
// a long text that a slow machine takes minutes to type is waited for, one that stalls
// is not.
bool TypeAndWait(const QStringList& args, const std::function<bool()>& condition, int guardMs = 20000,
                 const std::function<qint64()>& Growing = {})
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(Env().Environment());
    xdotool.start(QStringLiteral("xdotool"), args);
    QTimer tick; // wakes the loop to look at the condition again
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    QElapsedTimer guard;
    guard.start();
    qint64 grown = Growing ? Growing() : 0;
    while (xdotool.state() != QProcess::NotRunning || !condition()) {
        if (guard.elapsed() > guardMs && Growing && Growing() != grown) {
            grown = Growing();
            guard.restart();
        }
        if (guard.elapsed() > guardMs) {
            xdotool.kill();
            xdotool.waitForFinished();
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct TLatencyCase {
    int Length;
    bool ByKeys;
    int Runs; // the median of so many runs is reported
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
    std::vector<qint64> baselines;
    QString before;
    for (int i = 0; i < c.Runs; ++i) {
        TTextWatcher watch(editor.ReportPath(), before + QLatin1Char('x'), before + QLatin1Char('x'));
        ASSERT_TRUE(TypeAndWait({QStringLiteral("type"), QStringLiteral("x")}, [&] { return watch.Whole() >= 0; }));
        baselines.push_back(watch.Whole());
        before += QLatin1Char('x');
    }
    Env().Xdotool({QStringLiteral("type"), QStringLiteral(" ")});
    before += QLatin1Char(' ');
    ASSERT_TRUE(editor.WaitForText(before));

    // A minimal injector's time for the same text: xdotool typing it without pauses,
    // timed as the phrase is, from the tool's start to the last character. Only for
    // texts of the keys the layout has: without pauses xdotool itself loses characters
    // that it must first bind to a key. Its runs alternate with the phrase's, so that
    // both sides see the same load of the machine: the tool's start, which both
    // include, varies with it several times over.
    const bool layoutKeysOnly = std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; });
    // How much the editor shows: it grows while a long text is typed.
    const auto shown = [&editor] { return QFileInfo(editor.ReportPath()).size(); };
    std::vector<qint64> injector, totals, trailings;
    std::vector<qint64> pairRatios; // x1000
    road.Log.clear();
    for (int i = 0; i < c.Runs; ++i) {
        if (layoutKeysOnly) {
            const QString expected = before + text;
            TTextWatcher watch(editor.ReportPath(), expected, expected);
            ASSERT_TRUE(TypeAndWait({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), text},
                                    [&] { return watch.Whole() >= 0; }, 20000, shown))
                << editor.Text().right(300).toStdString();
            injector.push_back(watch.Whole());
            // The abbreviation stands alone after it.
            Env().Xdotool({QStringLiteral("type"), QStringLiteral(" ")});
            before = expected + QLatin1Char(' ');
            ASSERT_TRUE(editor.WaitForText(before));
        }
        // The abbreviation, then the ending character, timed until the phrase is in and
        // until the ending character typed again after it is in.
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("zqx")});
        ASSERT_TRUE(editor.WaitForText(before + QStringLiteral("zqx"))) << editor.Text().right(300).toStdString();
        const QString phrase = before + text;
        const QString expected = phrase + QLatin1Char(' ');
        TTextWatcher watch(editor.ReportPath(), phrase, expected);
        ASSERT_TRUE(TypeAndWait({QStringLiteral("key"), QStringLiteral("space")}, [&] { return watch.Whole() >= 0; },
                                20000, shown))
            << editor.Text().right(300).toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !road.Wnd->Input.fisPasting; }));
        totals.push_back(watch.Phrase());
        trailings.push_back(watch.Whole());
        if (!injector.empty())
            pairRatios.push_back(1000 * totals.back() / std::max<qint64>(injector.back(), 1));
        before = expected;
    }

    const bool keys = road.Log.contains(QStringLiteral("Pasting with Key By Key paste, mode 0"));
    const bool clipboard = road.Log.contains(QStringLiteral("Pasting with Clipboard paste"));
    EXPECT_NE(keys, clipboard);
    const TMainSettings& s = road.Wnd->Settings;
    // The pauses the road prescribes before the last character arrives.
    const int pauses = clipboard ? s.PasteDelay + s.ClbDelay / 10 + s.ClbDelay
                                 : s.PasteDelay + s.KeyDelay * c.Length;
    const double total = Median(totals);
    const double baseline = Median(baselines);
    const QByteArray name = QStringLiteral("%1 chars by %2, median of %3")
                                .arg(c.Length)
                                .arg(keys ? "keys" : "clipboard")
                                .arg(c.Runs)
                                .toUtf8();
    Report((name + ": ending character to last character").constData(), total, "ms");
    Report((name + ": of which prescribed pauses").constData(), double(pauses), "ms");
    Report((name + ": tools' time for one key (baseline)").constData(), baseline, "ms");
    Report((name + ": beyond pauses and baseline").constData(), total - pauses - baseline, "ms");
    Report((name + ": ending character typed again").constData(), Median(trailings), "ms");
    if (!injector.empty()) {
        Report((name + ": xdotool typing the same text").constData(), Median(injector), "ms");
        Report((name + ": ratio to xdotool typing the same text (x100)").constData(),
               100.0 * total / std::max(Median(injector), 1.0), "");
        Report((name + ": median of each run's ratio to the xdotool run before it (x100)").constData(),
               Median(pairRatios) / 10.0, "");
    }
    if (keys && total - pauses - baseline > 0)
        Report((name + ": characters per second").constData(), 1000.0 * c.Length / (total - pauses - baseline),
               "chars/s");
    // A server under heavy load now and then leaves a run of key events out of the
    // recording (an independent recording client misses runs too): the program takes
    // the keys after such a gap for its own still, and the text above is exact.
    Report((name + ": own key events the recording left out").constData(),
           double(road.Desk->OwnKeyCounts().Unseen), "events");
}

INSTANTIATE_TEST_SUITE_P(Phrases, X11Measure,
                         ::testing::Values(TLatencyCase{10, false, 20}, TLatencyCase{1000, false, 20},
                                           TLatencyCase{10000, false, 3}, TLatencyCase{10, true, 20},
                                           TLatencyCase{1000, true, 20}, TLatencyCase{10000, true, 3}),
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
