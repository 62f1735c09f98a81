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
// (input/PhraseExpander.h); the shell (src/app) defines its methods in its own folder
// and nothing on this floor calls them. Message handlers are registered by number, so
// no subsystem edits a central switch.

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
struct TShellState;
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
    bool HasMessageHandler(unsigned msg) const;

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
    // ==== Shell: the program's life cycle (src/app: MainWndStartup.cpp, MainWndEvents.cpp,
    //      RemoteControl.cpp, MainWndHelpers.cpp, ShutDown.cpp) ===========================
    // The shell's state while the program runs; nullptr in tests of other subsystems.
    TShellState* Shell = nullptr;
    // The creation handler: brings the system up; False when the program cannot run
    // (the reason was shown and logged). The destruction handler takes it down.
    bool FormCreate();
    void FormDestroy();
    // Ends the program as the window's close command does.
    void Close();
    // Pauses expansion for the program's own work (calls nest) and resumes it.
    void TmpEnable(bool Enable, bool ShowBalloon = false, bool ProcessMessages = false,
                   const QString& BalloonText = QString());
    // Expansion switched off or on by the user.
    void SetDisabled(bool Value);
    // A balloon at the tray icon (nothing without a tray icon or a text).
    void ShowBalloon(const QString& Text, int Kind, int Timeout);
    // Requests of a second start and of links.
    void DoOpenFile(const QString& FileName);
    void DoExecPhrase(const QString& Autotext);
    void DoExecText(const QString& Text);
    void DoExecCtrl(const QString& Path);
    void DoSetSetting(const QString& Name, const QString& Value);
    void DoCommand(const QString& Text);
    // The wait window and the status text of long operations.
    void ShowWaitForm(const QString& Text, int Max);
    void HideWaitForm();
    void ShowStatusWait(const QString& Text);
    void HideStatusWait();
    // The error report of a failure ("error.txt").
    QString GenerateErrorLog(const QString& ErrorText) const;
    // Helpers of the insertion side, the remote control and the imports.
    HWND FindWndBeforePopup(HWND Wnd);
    bool IsRandomInsertAutotext(const QString& AText, bool& IsFolder);
    void GetAutotextList(QStringList* List) const;
    void GetAutotextListFiltered(QStringList* List) const;
    QString GetItemStateText(TCustomVekData* Item) const;
    QString GetFolderCountText(TCustomVekData* Folder) const;
    QString GetVersionID() const;

protected:
    bool event(QEvent* e) override;

private:
    std::unordered_map<unsigned, TMessageHandler> fHandlers;
};
