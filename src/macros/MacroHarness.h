#pragma once
// A macro interpreter with a recording host, for tests, the fuzz target and the
// benchmarks: a fixed clock, a seeded random source, waits that cost no time, and
// every delivery, pause, hook message, log line and message recorded. Nothing
// reaches a desktop.

#include "macros/MacroForm.h"
#include "macros/MacroInterpreter.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TMacroHarness {
public:
    // One delivery through an output mode (0 clipboard, 1 keys).
    struct TDelivery {
        std::uint8_t Mode;
        QString Text;
        bool operator==(const TDelivery&) const = default;
    };

    TMacroHarness();

    TMacroInterpreter& Interpreter() { return fInterpreter; }

    // Resets the per-expansion state and expands Text collecting its output.
    QString Expand(const QString& text);
    // Expands Text at the outer level in an output mode; the deliveries are recorded.
    void Deliver(const QString& text, std::uint8_t outputMode, const QString& prefix = {},
                 const QString& suffix = {}, bool upperFirst = false);
    // Clears the records and the cancelled flag.
    void ClearRecords();

    QDateTime Now = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0));
    std::uint64_t Seed = 1;
    bool Canceled = false;
    bool NoticeEnabled = true;
    std::uint32_t KeyDelay = 0;
    QString Autotext, Prefix, Postfix;
    // Phrase references of the pre-passes: autotext -> text.
    std::function<std::optional<QString>(const QString&)> Resolve;
    // Answers the fill-in form (sets the model's answers); 2 confirms.
    std::function<int(TFormModel&)> FormAnswer;

    QList<TDelivery> Deliveries;
    QList<int> Waits;
    QList<bool> KeyboardHolds; // true: hold keys, false: let them pass
    QStringList Logs;
    QStringList Messages;
    QStringList Notices;
    int FormsShown = 0;

private:
    TMacroHost makeHost();
    TMacroInterpreter fInterpreter;
};
