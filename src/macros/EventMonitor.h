#pragma once
// Waits of macro commands for something the user does: a key or mouse button, a
// typed text, a window coming to the front. A command registers a wait and gets
// its handle; the input side reports every key press and click (DoInputChanged),
// the typing buffer after every typed character (DoCharsChanged) and every new
// foreground window (DoWndChanged); the monitor marks the matching waits as
// signalled. A signalled wait stays signalled until it is removed. Main thread only.

#include <QList>
#include <QString>
#include <cstdint>

class TEventMonitor {
public:
    using THandle = std::uint32_t; // 0: none

    enum class TEventType : std::uint8_t { Input = 2, Chars = 3, Window = 4 };

    // Registers a wait; 0 (nothing registered) for key 0 or an empty text.
    THandle WaitForInput(std::uint16_t key, bool autoDelete);
    THandle WaitForChars(const QString& chars, bool autoDelete);
    THandle WaitForWnd(const QString& windowName, bool autoDelete);

    // A key press (its hotkey word) or a click (its button code).
    void DoInputChanged(std::uint16_t key);
    // The typing buffer of the foreground window after a typed character: waits whose
    // text ends it (ignoring case) are signalled.
    void DoCharsChanged(const QString& chars);
    // A window came to the front: waits whose title pattern (wildcards as MatchWildcard)
    // matches its title are signalled; the program is not used.
    void DoWndChanged(const QString& appExe, const QString& windowName);

    bool IsSignalled(THandle handle) const;
    // Removes a wait (false when there is none with that handle).
    bool DeleteEvent(THandle handle);
    void Clear();
    int Count() const { return int(fWaits.size()); }

private:
    struct TStrEvent {
        THandle Handle = 0;
        TEventType Type = TEventType::Input;
        QString Value;
        std::uint16_t Key = 0;
        bool AutoDelete = false;
        bool Signalled = false;
    };
    THandle add(TStrEvent wait);
    template <class TMatch>
    void signal(TEventType type, TMatch matches);

    QList<TStrEvent> fWaits; // in the order they were registered
    THandle fNext = 0;
};

// The program's one monitor.
TEventMonitor& EventMonitor();

class TMacroContext;

// Error text of a wait that failed or timed out.
constexpr int MacroErrWaitFailed = 1873;

bool MacroWaitFor(TMacroContext& ctx, const QString& arguments);
void RegisterWaitMacroRoutines();
