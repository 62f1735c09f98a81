// The cursor popup's hints: the values of hint commands that ask a server, computed away
// from the main thread while the popup shows, and the macros of a hint text expanded for
// an entry.

#include "core/Logger.h"
#include "input/CursorPopupInternal.h"
#include "input/ExPopupMenu.h"
#include "input/MainWnd.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <thread>

namespace {

// How long a hint waits for a server's value; then the command shows no value.
constexpr int HintServiceLimitMs = 5000;

} // namespace

QString TCursorPopup::ServiceHintValue(const QString& Keyword, const QString& Args, bool& Known)
{
    CursorPopup();
    std::shared_ptr<THintValues> values = fState->HintValues;
    const QString key = Keyword + u' ' + Args;
    if (auto it = values->Entries.constFind(key); it != values->Entries.constEnd()) {
        // A value that came shows; a failed one shows nothing, as a failed command
        // inserts nothing; one still asked for is named until it comes.
        Known = it->State != THintValues::Pending;
        return it->Value;
    }
    QString why;
    const TPhraseExpander::TValueJob job =
        Wnd.Input.PhraseExpander() ? Wnd.Input.PhraseExpander()->ServiceValueJob(Keyword, Args, HintServiceLimitMs, why) : TPhraseExpander::TValueJob();
    if (!Wnd.Input.PhraseExpander())
        why = QStringLiteral("no macro language is installed");
    if (!job) {
        // Nothing to ask: no value, at once.
        values->Entries.insert(key, {THintValues::Failed, QString()});
        Wnd.DoLog(QStringLiteral("Popup hint of %1: no value (%2)").arg(Keyword, why), lmPopups);
        Known = true;
        return QString();
    }
    values->Entries.insert(key, {});
    Known = false;
    const std::weak_ptr<THintValues> weak = values;
    // The answer (or the end of the wait) fills the value in and shows the hint again.
    auto arrive = [this, weak, key, Keyword](bool Ok, const QString& Value, const QString& Error) {
        const std::shared_ptr<THintValues> v = weak.lock();
        if (!v || !v->Entries.contains(key) || v->Entries[key].State != THintValues::Pending)
            return;
        v->Entries[key] = {Ok ? THintValues::Done : THintValues::Failed, Ok ? Value : QString()};
        if (!Ok)
            Wnd.DoLog(QStringLiteral("Popup hint of %1: no value (%2)").arg(Keyword, Error), lmPopups);
        if (CursorPopupVisible())
            if (TExMenuItem* level = CursorPopup().CurrentMenu())
                level->HintTick();
    };
    QTimer::singleShot(HintServiceLimitMs, [arrive] {
        arrive(false, QString(), QStringLiteral("no answer within %1 ms").arg(HintServiceLimitMs));
    });
    std::thread([job, arrive] {
        QString value, error;
        bool ok = false;
        try {
            ok = job(value, error);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [arrive, ok, value, error] { arrive(ok, value, error); }, Qt::QueuedConnection);
    }).detach();
    return QString();
}

QString TCursorPopup::ExpandHintMacros(const QString& Text, TCustomVekData* Item)
{
    // Commands that compute from the text, the date, the program or what this computer
    // holds (environment, system, keyboard layout, clipboard, a text file). The directory
    // and the web services are asked on a worker thread: the hint names the command
    // until the value comes and then shows it.
    static const QStringList computing = {
        "asc",       "rnd",       "calc",      "datetime",        "date",           "time",     "length",
        "substr",    "trim",      "trimleft",  "trimright",       "replace",        "pos",      "lowercase",
        "uppercase", "lowercasefirst", "uppercasefirst", "vekversion", "decstr", "lastchars", "regexget",
        "regexpos",  "regexrep",  "env",       "os",              "getlayout",      "insertclipboard", "textfile"};
    auto* data = dynamic_cast<TVekData*>(Item);
    QString out;
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype start = Text.indexOf(QLatin1String("{#"), i);
        if (start < 0) {
            out += Text.mid(i);
            break;
        }
        out += Text.mid(i, start - i);
        int depth = 0;
        qsizetype end = start;
        for (; end < Text.size(); ++end) {
            if (Text[end] == QLatin1Char('{'))
                ++depth;
            else if (Text[end] == QLatin1Char('}') && --depth == 0)
                break;
        }
        if (end >= Text.size()) {
            out += Text.mid(start);
            break;
        }
        const QString body = Text.mid(start + 2, end - start - 2);
        const qsizetype blank = body.indexOf(QLatin1Char(' '));
        const QString keyword = (blank < 0 ? body : body.left(blank)).toLower();
        const QString args = blank < 0 ? QString() : ExpandHintMacros(body.mid(blank + 1), Item);
        QString result;
        bool shown = false;
        if (data && (keyword == QLatin1String("autotext") || keyword == QLatin1String("prefix") ||
                     keyword == QLatin1String("postfix"))) {
            result = keyword == QLatin1String("autotext") ? data->LastExecAutotext()
                     : keyword == QLatin1String("prefix") ? data->LastExecPrefix()
                                                          : data->LastExecPostfix();
            shown = true;
        } else if (keyword == QLatin1String("insert") && Wnd.PhraseData) {
            // One phrase or one variable under the abbreviation; anything else is named.
            QList<TVekData*> found;
            Wnd.PhraseData->FindAutotext(args.section(QLatin1Char(' '), 0, 0), &found, true);
            if (found.size() == 1) {
                if (auto* v = dynamic_cast<TVekVariable*>(found.first())) {
                    result = QString::number(v->Value());
                    shown = true;
                } else if (auto* ph = dynamic_cast<TVekPhrase*>(found.first())) {
                    result = ph->GetPlainText(false);
                    shown = true;
                }
            }
        } else if (keyword == QLatin1String("adldap") || keyword == QLatin1String("translate") ||
                   keyword == QLatin1String("langdetect")) {
            result = ServiceHintValue(keyword, args, shown);
        } else if (computing.contains(keyword)) {
            QString r;
            Wnd.Input.ParseMacros(0, QStringLiteral("{#") + keyword + (args.isEmpty() ? QString() : QStringLiteral(" ") + args) +
                               QStringLiteral("}"),
                        255, nullptr, QString(), false, 0, QString(), QString(), false, r);
            result = r;
            shown = true;
        }
        out += shown ? result : QStringLiteral("[") + keyword + QStringLiteral("]");
        i = end + 1;
    }
    return out;
}
