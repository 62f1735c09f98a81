#pragma once
// TvekMWnd4: the hub of the running program. It receives the messages of the hook
// thread, of the desktop layer and of its own program, and offers the services that
// the subsystems call on "the main window". It is a QObject, not a widget, so that
// tests create it on the simulated desktop; the manager window (src/app) shows it.
//
// The class is shared by several subsystems: each keeps its state in a class of its
// own (held below) and defines its TvekMWnd4 methods in a source file beside its code
// (MainWndInput.cpp in src/input, MainWndMacros.cpp in src/macros, ...).
// Message handlers are registered by number, so no subsystem edits a central switch.

#include "input/MainSettings.h"
#include "platform/Messages.h"

#include <QObject>
#include <functional>
#include <unordered_map>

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

    // Settings of the main window (shell).
    TMainSettings Settings;

protected:
    bool event(QEvent* e) override;

private:
    std::unordered_map<unsigned, TMessageHandler> fHandlers;
};
