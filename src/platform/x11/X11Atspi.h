#pragma once
// The text caret of another program, asked on the accessibility bus (AT-SPI): the
// program whose process number matches, the object of its windows that has the
// focus, and the position of that object's caret. Programs that keep their
// accessibility off, or have no focused text, answer nothing.
//
// Everything here runs on the calling (main) thread with blocking calls: every call
// has a short timeout and a whole question a small budget, so that a slow or hung
// program costs a fraction of a second at worst; any failure answers "no caret".

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariantList>

#include <optional>

class TAtspiCaret {
public:
    TAtspiCaret();
    ~TAtspiCaret();
    TAtspiCaret(const TAtspiCaret&) = delete;
    TAtspiCaret& operator=(const TAtspiCaret&) = delete;

    // The caret of the focused text object of the program with that process number,
    // in desktop coordinates (one pixel wide, a line high). False when there is none
    // or it cannot be had; the reason goes to the debug log (once while it repeats).
    bool CaretOf(qint64 pid, QRect& caret);

private:
    struct TRef {
        QString Service;
        QString Path;
    };
    bool connectBus();
    std::optional<QDBusMessage> call(const QString& service, const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& args = {});
    std::optional<QList<TRef>> children(const TRef& ref);
    std::optional<quint64> states(const TRef& ref);
    bool findApplications(qint64 pid, QList<TRef>& apps);
    bool findFocused(const TRef& app, TRef& focused);
    bool caretOfObject(const TRef& object, QRect& caret);
    void fail(const QString& why);

    QString fConnectionName;
    bool fConnected = false;
    qint64 fRetryAt = 0; // no new connection before (ms of fClock) after one failed
    QElapsedTimer fClock;
    QElapsedTimer fBudget; // of the question being answered
    QString fError;        // why the last call failed
    // The object found focused last, tried first next time.
    qint64 fCachedPid = 0;
    TRef fCachedApp;
    TRef fCachedFocus;
    QString fLastLogged;
};
