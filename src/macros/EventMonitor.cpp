#include "macros/EventMonitor.h"
#include "macros/BrowserWaiter.h"

#include "macros/MacroOptions.h"

#include "core/StrParseU.h"
#include "macros/MacroDate.h"
#include "macros/Macros.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

TEventMonitor::THandle TEventMonitor::add(TStrEvent wait)
{
    if (++fNext == 0)
        ++fNext;
    wait.Handle = fNext;
    fWaits.append(wait);
    return wait.Handle;
}

TEventMonitor::THandle TEventMonitor::WaitForInput(std::uint16_t key, bool autoDelete)
{
    if (key == 0)
        return 0;
    TStrEvent w;
    w.Type = TEventType::Input;
    w.Key = key;
    w.AutoDelete = autoDelete;
    return add(w);
}

TEventMonitor::THandle TEventMonitor::WaitForChars(const QString& chars, bool autoDelete)
{
    if (chars.isEmpty())
        return 0;
    return add({0, TEventType::Chars, chars, 0, autoDelete, false});
}

TEventMonitor::THandle TEventMonitor::WaitForWnd(const QString& windowName, bool autoDelete)
{
    if (windowName.isEmpty())
        return 0;
    return add({0, TEventType::Window, windowName.trimmed().toLower(), 0, autoDelete, false});
}

template <class TMatch>
void TEventMonitor::signal(TEventType type, TMatch matches)
{
    // Newest first, as the waits were registered last to first.
    for (qsizetype i = fWaits.size() - 1; i >= 0; --i) {
        TStrEvent& w = fWaits[i];
        if (w.Type != type || !matches(w))
            continue;
        w.Signalled = true;
        if (w.AutoDelete)
            fWaits.removeAt(i);
    }
}

void TEventMonitor::DoInputChanged(std::uint16_t key)
{
    signal(TEventType::Input, [key](const TStrEvent& w) { return w.Key == key; });
}

void TEventMonitor::DoCharsChanged(const QString& chars)
{
    signal(TEventType::Chars, [&chars](const TStrEvent& w) {
        return QStringView(chars).right(w.Value.size()).compare(w.Value, Qt::CaseInsensitive) == 0;
    });
}

void TEventMonitor::DoWndChanged(const QString&, const QString& windowName)
{
    const QString title = windowName.toLower();
    signal(TEventType::Window, [&title](const TStrEvent& w) { return MatchWildcard(w.Value, title); });
}

bool TEventMonitor::IsSignalled(THandle handle) const
{
    for (const TStrEvent& w : fWaits)
        if (w.Handle == handle)
            return w.Signalled;
    return false;
}

bool TEventMonitor::DeleteEvent(THandle handle)
{
    for (qsizetype i = 0; i < fWaits.size(); ++i)
        if (fWaits.at(i).Handle == handle) {
            fWaits.removeAt(i);
            return true;
        }
    return false;
}

void TEventMonitor::Clear()
{
    fWaits.clear();
}

TEventMonitor& EventMonitor()
{
    static TEventMonitor monitor;
    return monitor;
}

// ---- waitfor ------------------------------------------------------------------------------

namespace {

bool FailWait(TMacroContext& ctx, const QString& why)
{
    ctx.Log(0, QStringLiteral("waitfor: %1\r\nErrorCode: #%2").arg(why).arg(MacroErrWaitFailed));
    return ctx.Fail(MacroErrWaitFailed);
}

// The moment a -datetime text names: a time alone is today, a date alone its
// midnight, anything else the midnight at the start of today.
QDateTime WaitTarget(const QString& text, const QDateTime& now)
{
    QDateTime read;
    if (!ReadDateTimeText(text, MacroDateSettings(), TDateReadMode::Any, now.date().year(), read))
        return MakeWallClock(now.date());
    if (read.date() == QDate(1899, 12, 30))
        return MakeWallClock(now.date(), read.time());
    return read;
}

} // namespace

bool MacroWaitFor(TMacroContext& ctx, const QString& arguments)
{
    static const QString names[] = {QStringLiteral("-timeout"), QStringLiteral("-webpageloaded"),
                                    QStringLiteral("-window"),  QStringLiteral("-chars"),
                                    QStringLiteral("-input"),   QStringLiteral("-datetime"),
                                    QStringLiteral("-time")};
    // The scan from the end: the mode found last stands leftmost and counts.
    QString s = arguments;
    int mode = -1;
    QString modeValue;
    qint64 limit = 0;
    for (qsizetype p = s.size() - 1; p >= 0; --p) {
        for (int k = 0; k < 7; ++k) {
            if (!OptionNameAt(s, p, names[k]))
                continue;
            const QString value = ResolveOptionEscapes(s.mid(p + names[k].size() + 1).trimmed());
            s.truncate(p);
            if (k == 0) {
                bool ok = false;
                limit = value.toLongLong(&ok);
                if (!ok || limit < 0)
                    limit = 0;
            } else {
                mode = k;
                modeValue = value;
            }
            break;
        }
    }

    TEventMonitor& monitor = EventMonitor();
    TEventMonitor::THandle handle = 0;
    switch (mode) {
    case 6: { // -time
        bool ok = false;
        const qint64 ms = modeValue.toLongLong(&ok);
        if (ok && ms < 0)
            return FailWait(ctx, QStringLiteral("a negative time: %1").arg(modeValue));
        if (ok && ms > 0)
            ctx.Wait(int(std::min<qint64>(ms, INT_MAX)));
        return ctx.Succeed(QString());
    }
    case 5: { // -datetime
        const QDateTime target = WaitTarget(modeValue, ToWallClock(ctx.Now()));
        for (qint64 left = ToWallClock(ctx.Now()).msecsTo(target); left > 0 && !ctx.Canceled();
             left = ToWallClock(ctx.Now()).msecsTo(target))
            ctx.Wait(int(std::min<qint64>(left, 5)));
        return ctx.Canceled() ? ctx.Fail(MacroErrCancelled) : ctx.Succeed(QString());
    }
    case 4: { // -input
        bool ok = false;
        const qint64 key = modeValue.toLongLong(&ok);
        if (ok && (key < 0 || key > 0xFFFF))
            return FailWait(ctx, QStringLiteral("no key word: %1").arg(modeValue));
        handle = monitor.WaitForInput(ok ? std::uint16_t(key) : 0, false);
        break;
    }
    case 3:
        handle = monitor.WaitForChars(modeValue, false);
        break;
    case 2:
        handle = monitor.WaitForWnd(modeValue, false);
        break;
    case 1: {
        if (modeValue.isEmpty())
            return FailWait(ctx, QStringLiteral("no page to wait for"));
        if (FindWaiterBrowser().isEmpty())
            return FailWait(ctx, QStringLiteral("-webpageloaded needs the Chromium browser (Debian package chromium), "
                                                "which is not installed"));
        const TPageWait w = OpenPageAndWait(
            QUrl::fromUserInput(modeValue, QDir::currentPath()).toString(), limit, [&ctx](int Ms) { ctx.Wait(Ms); },
            [&ctx] { return ctx.Canceled(); });
        if (ctx.Canceled())
            return ctx.Fail(MacroErrCancelled);
        if (!w.Loaded)
            return FailWait(ctx, w.Error);
        ctx.Wait(1000);
        return ctx.Succeed(QString());
    }
    default:
        return FailWait(ctx, QStringLiteral("no event to wait for"));
    }
    if (handle == 0)
        return FailWait(ctx, QStringLiteral("nothing to wait for in \"%1\"").arg(modeValue));

    // Messages keep being handled meanwhile: the input side's reports signal the wait.
    qint64 waited = 0;
    while (!monitor.IsSignalled(handle) && (limit == 0 || waited < limit) && !ctx.Canceled()) {
        ctx.Wait(50);
        waited += 50;
    }
    const bool signalled = monitor.IsSignalled(handle);
    monitor.DeleteEvent(handle);
    if (ctx.Canceled())
        return ctx.Fail(MacroErrCancelled);
    if (!signalled)
        return FailWait(ctx, QStringLiteral("the time limit of %1 ms passed").arg(limit));
    return ctx.Succeed(QString());
}

void RegisterWaitMacroRoutines()
{
    RegisterMacroRoutine(u"waitfor", &MacroWaitFor);
}

// Registered once the application object exists (see Macros.h).
Q_COREAPP_STARTUP_FUNCTION(RegisterWaitMacroRoutines)
