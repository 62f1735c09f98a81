#pragma once
// TvekMWnd4: the hub of the running program. It receives the messages of the hook
// thread, of the desktop layer and of its own program, and offers the services that
// the subsystems call on "the main window". It is a QObject, not a widget, so that
// tests create it on the simulated desktop; the manager window (src/app) shows it.
//
// The hub keeps what is its own: message handlers by number and their dispatch, the
// log, the settings, the data model's root and the shell's pointer. Each subsystem of
// the input floor is a class of its own that holds its state and its methods and is
// held here as a member: the settings with their setters as `Settings`
// (TWindowSettings), the typing road as `Input` (TInputRoad), the cursor popup as
// `Popup` (TCursorPopup); each reaches the hub through its `Wnd`. The macro language,
// a floor above, is reached through the expander the program installs
// (input/PhraseExpander.h); the shell is a class of src/app (TShell in app/Shell.h) that
// the hub holds as Shell, and nothing on this floor calls it. Message handlers are
// registered by number, so no subsystem edits a central switch.

#include "input/CursorPopup.h"
#include "input/InputRoad.h"
#include "input/MainSettings.h"
#include "input/PhraseExpander.h"
#include "input/PhraseOutput.h"
#include "input/WindowSettings.h"
#include "platform/Messages.h"

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

class TCustomVekData;
class TVekMainFile;
class TShell;
class TVekData;

// The balloon text that names the ending character Item waits for (text 2825 with the
// item's description and the text of its right delimiter mode).
QString DelimiterHintText(const TVekData& Item);

// A window handle as the log writes it: eight upper-case hex digits.
QString WindowHandleHex(HWND Wnd);

class TvekMWnd4 : public QObject {
    Q_OBJECT
public:
    explicit TvekMWnd4(QObject* parent = nullptr);
    ~TvekMWnd4() override;

    using TMessageHandler = std::function<void(TMessage&)>;
    // Installs the handler of one message number (one handler per number).
    void SetMessageHandler(unsigned msg, TMessageHandler handler);

    // Delivers a message to its handler at once (the window procedure).
    void Dispatch(TMessage& m);

    // Settings of the main window, with the setters that do more than store
    // (input/WindowSettings.h).
    TWindowSettings Settings{*this};

    // Called after the counters changed: the shell refreshes its actions, tray hint,
    // status bar and save timer (which runs while loading or saving).
    std::function<void()> OnWindowStateChanged;

    // The data model's root (made and owned by the shell; nullptr until then).
    TVekMainFile* PhraseData = nullptr;

    // Debug log: writes S when debug mode is on; every line also goes to LogTap
    // when one is installed (the log viewer, tests).
    void DoLog(const QString& S, int MsgType = 0, bool AddTimeStamp = false);
    // Whether DoLog writes anywhere: lines built per typed key are built only then.
    bool LogOn() const;
    std::function<void(const QString& S, int MsgType)> LogTap;
    int ExceptCount = 0; // exceptions logged (message type 8)

    // ==== The input floor's subsystems: each holds its state and its methods ==========
    // The typing road: capture, buffers, matching, insertion, output routes, caret
    // marker, automatic lists and the macro language's gateway (input/InputRoad.h).
    TInputRoad Input{*this};
    // The cursor popup with its drag and its menus (input/CursorPopup.h).
    TCursorPopup Popup{*this};

public:
    // ==== Shell (src/app/Shell.h) ==========================================================
    // The program's life cycle is the class TShell of src/app, with its methods and its
    // state: the program run makes it for this hub and sets it here; nullptr in tests of
    // other subsystems. Nothing on this floor calls it.
    TShell* Shell = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    std::unordered_map<unsigned, TMessageHandler> fHandlers;
};
