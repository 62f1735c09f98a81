#include "platform/x11/X11Atspi.h"

#include "core/Logger.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <deque>

namespace {

constexpr int kCallTimeoutMs = 200;
// A whole question: a hung program costs no more than this (plus one call).
constexpr int kBudgetMs = 400;
// After the accessibility bus could not be reached, it is not asked again for a while.
constexpr int kReconnectDelayMs = 2000;
// The search for the focused object stays within a window's usual widget tree.
constexpr int kMaxDepth = 24;
constexpr int kMaxNodes = 400;

// Bits of an object's state set (the first of its two 32-bit words).
constexpr int kStateFocused = 12;
constexpr int kStateShowing = 25;
constexpr int kStateManagesDescendants = 31; // tables and lists with countless cells

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

bool HasState(quint64 states, int bit)
{
    return (states & (quint64(1) << bit)) != 0;
}

QVariant Unwrapped(const QVariant& v)
{
    return v.canConvert<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v;
}

} // namespace

TAtspiCaret::TAtspiCaret()
    : fConnectionName(QStringLiteral("quillet-a11y-%1").arg(quintptr(this), 0, 16))
{
    fClock.start();
}

TAtspiCaret::~TAtspiCaret()
{
    if (fConnected)
        QDBusConnection::disconnectFromBus(fConnectionName);
}

void TAtspiCaret::fail(const QString& why)
{
    // Once while the same reason repeats (a caret marker asks twice a second).
    if (why == fLastLogged)
        return;
    fLastLogged = why;
    Logger().Add(QStringLiteral("Caret by accessibility: ") + why, false, lmCaret);
}

bool TAtspiCaret::connectBus()
{
    if (fConnected && QDBusConnection(fConnectionName).isConnected())
        return true;
    if (fConnected) {
        QDBusConnection::disconnectFromBus(fConnectionName);
        fConnected = false;
    }
    if (fClock.elapsed() < fRetryAt) {
        fError = QStringLiteral("the accessibility bus could not be reached a moment ago");
        return false;
    }
    fRetryAt = fClock.elapsed() + kReconnectDelayMs;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        fError = QStringLiteral("no session bus");
        return false;
    }
    const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = session.call(ask, QDBus::Block, kCallTimeoutMs);
    const QString address = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().constFirst().toString()
        : QString();
    if (address.isEmpty()) {
        fError = QStringLiteral("no accessibility bus (%1)").arg(reply.errorMessage());
        return false;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, fConnectionName);
    if (!bus.isConnected()) {
        fError = QStringLiteral("the accessibility bus %1 does not answer: %2").arg(address, bus.lastError().message());
        QDBusConnection::disconnectFromBus(fConnectionName);
        return false;
    }
    fConnected = true;
    return true;
}

std::optional<QDBusMessage> TAtspiCaret::call(const QString& service, const QString& path, const QString& interface,
                                              const QString& method, const QVariantList& args)
{
    if (fBudget.elapsed() > kBudgetMs) {
        fError = QStringLiteral("no answer within %1 ms").arg(kBudgetMs);
        return std::nullopt;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    const QDBusMessage reply = QDBusConnection(fConnectionName).call(m, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        fError = QStringLiteral("%1.%2 of %3 %4: %5").arg(interface, method, service, path, reply.errorMessage());
        return std::nullopt;
    }
    return reply;
}

std::optional<QList<TAtspiCaret::TRef>> TAtspiCaret::children(const TRef& ref)
{
    const auto reply = call(ref.Service, ref.Path, kAccessible, QStringLiteral("GetChildren"));
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    // a(so): the bus name and object path of every child.
    const QVariant v = reply->arguments().constFirst();
    if (!v.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a(so)"))
        return std::nullopt;
    QList<TRef> list;
    arg.beginArray();
    while (!arg.atEnd()) {
        TRef child;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> child.Service >> path;
        arg.endStructure();
        child.Path = path.path();
        list.append(child);
    }
    arg.endArray();
    return list;
}

std::optional<quint64> TAtspiCaret::states(const TRef& ref)
{
    const auto reply = call(ref.Service, ref.Path, kAccessible, QStringLiteral("GetState"));
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    // au: two 32-bit words of state bits.
    QList<uint> words;
    const QVariant v = reply->arguments().constFirst();
    if (v.canConvert<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentSignature() != QLatin1String("au"))
            return std::nullopt;
        arg >> words;
    } else {
        words = v.value<QList<uint>>();
    }
    if (words.isEmpty())
        return std::nullopt;
    return quint64(words.value(0)) | (quint64(words.value(1)) << 32);
}

bool TAtspiCaret::findApplications(qint64 pid, QList<TRef>& apps)
{
    const auto all = children({QStringLiteral("org.a11y.atspi.Registry"), kRootPath});
    if (!all)
        return false;
    for (const TRef& app : *all) {
        const auto reply = call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                                {app.Service});
        if (reply && !reply->arguments().isEmpty() && qint64(reply->arguments().constFirst().toUInt()) == pid)
            apps.append(app);
    }
    if (apps.isEmpty())
        fError = QStringLiteral("process %1 is not on the accessibility bus").arg(pid);
    return !apps.isEmpty();
}

bool TAtspiCaret::findFocused(const TRef& app, TRef& focused)
{
    // Breadth first: the focused control of a dialog lies a few levels down, while
    // deep levels hold the many parts of documents and lists.
    std::deque<std::pair<TRef, int>> queue = {{app, 0}};
    int nodes = 0;
    while (!queue.empty()) {
        const auto [ref, depth] = queue.front();
        queue.pop_front();
        if (++nodes > kMaxNodes) {
            fError = QStringLiteral("no focused object among the first %1 objects").arg(kMaxNodes);
            return false;
        }
        bool descend = true;
        if (depth > 0) {
            const auto st = states(ref);
            if (!st)
                return false;
            if (HasState(*st, kStateFocused)) {
                focused = ref;
                return true;
            }
            descend = HasState(*st, kStateShowing) && !HasState(*st, kStateManagesDescendants);
        }
        if (!descend || depth >= kMaxDepth)
            continue;
        const auto kids = children(ref);
        if (!kids)
            return false;
        for (const TRef& k : *kids)
            queue.emplace_back(k, depth + 1);
    }
    fError = QStringLiteral("no focused object");
    return false;
}

bool TAtspiCaret::caretOfObject(const TRef& object, QRect& caret)
{
    const auto offsetReply = call(object.Service, object.Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {kText, QStringLiteral("CaretOffset")});
    if (!offsetReply || offsetReply->arguments().isEmpty())
        return false;
    bool ok = false;
    const int offset = Unwrapped(offsetReply->arguments().constFirst()).toInt(&ok);
    if (!ok || offset < 0) {
        fError = QStringLiteral("the focused object shows no caret");
        return false;
    }
    // The box of a character in desktop coordinates (coordinate type 0).
    auto extents = [&](int at) -> std::optional<QRect> {
        const auto r = call(object.Service, object.Path, kText, QStringLiteral("GetCharacterExtents"),
                            {at, QVariant::fromValue(uint(0))});
        if (!r || r->arguments().size() != 4)
            return std::nullopt;
        const QVariantList a = r->arguments();
        return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
    };
    const auto here = extents(offset);
    if (!here)
        return false;
    if (here->width() > 0 && here->height() > 0) {
        caret = QRect(here->x(), here->y(), 1, here->height());
        return true;
    }
    // After the last character programs give no box: the caret stands right of the
    // character before it.
    if (offset > 0) {
        const auto before = extents(offset - 1);
        if (!before)
            return false;
        if (before->width() >= 0 && before->height() > 0) {
            caret = QRect(before->x() + before->width(), before->y(), 1, before->height());
            return true;
        }
    }
    fError = QStringLiteral("the focused object gives no position for its caret at %1").arg(offset);
    return false;
}

bool TAtspiCaret::CaretOf(qint64 pid, QRect& caret)
{
    fBudget.start();
    fError.clear();
    if (pid <= 0) {
        fail(QStringLiteral("the window names no process"));
        return false;
    }
    if (!connectBus()) {
        fail(fError);
        return false;
    }
    // The object found last, while it still has the focus.
    if (pid == fCachedPid) {
        const auto st = states(fCachedFocus);
        if (st && HasState(*st, kStateFocused) && caretOfObject(fCachedFocus, caret)) {
            fLastLogged.clear();
            return true;
        }
        fError.clear();
    }
    QList<TRef> apps;
    if (pid == fCachedPid && states(fCachedApp))
        apps.append(fCachedApp);
    else if (!findApplications(pid, apps)) {
        fail(fError);
        return false;
    }
    fCachedPid = 0;
    for (const TRef& app : apps) {
        TRef focused;
        if (!findFocused(app, focused))
            continue;
        fCachedPid = pid;
        fCachedApp = app;
        fCachedFocus = focused;
        if (caretOfObject(focused, caret)) {
            fLastLogged.clear();
            return true;
        }
        break;
    }
    fail(fError);
    return false;
}
