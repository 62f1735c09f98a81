#include <QAbstractEventDispatcher>
#include <QChar>

#include "platform/VirtualKeys.h"
#include "platform/x11/X11Services.h"

#include <X11/Xproto.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

std::uint32_t gLastHookId = 0x200;

// Hook log events of the protocol: a thread message taken; and this hook's own
// about the hold of the user's typing.
constexpr WPARAM kLogMessage = 4;
constexpr WPARAM kLogHoldRefused = 17;
constexpr WPARAM kLogHoldLimit = 18;
constexpr WPARAM kLogHoldLost = 19;
constexpr WPARAM kLogRecording = 20;

} // namespace

TX11DesktopImpl::THook::THook(TX11DesktopImpl& d) : D(d)
{
    fHoldLimit.setSingleShot(true);
    fHoldLimit.setInterval(MaxHoldMs);
    QObject::connect(&fHoldLimit, &QTimer::timeout, [this] {
        if (fHold)
            endHold(kLogHoldLimit, fReleasing ? 2 : 0);
    });
}

TX11DesktopImpl::THook::~THook()
{
    Stop();
}

std::uint32_t TX11DesktopImpl::THook::Start(QObject* mainWindow)
{
    Stop();
    if (!mainWindow) {
        fError = QStringLiteral("The hook has no window to report to.");
        return 0;
    }
    if (!D.fHasRecord || !D.fHasXTest) {
        fError = D.SelfCheck();
        return 0;
    }
    fHandledSeq = 0;
    fHandling = 0;
    fBatches = 0;
    fEnterGrabsDue = false;
    fRelay = std::make_unique<TX11RecordRelay>([this](const TX11Recorded& r) {
        // An item that a call of the main window asked for (a delivery up to now)
        // leaves its reports for after that call.
        const bool direct = fCalls == 0;
        ++fHandling;
        // Nothing may escape into the event loop.
        try {
            if (direct)
                ++fDirect;
            if (!D.fLeaveOut || !D.fLeaveOut(r))
                Process(r);
        } catch (const std::exception& e) {
            qWarning("X11 hook: %s", e.what());
        }
        if (direct) {
            --fDirect;
            handOver();
        }
        --fHandling;
        fHandledSeq = std::max(fHandledSeq, r.Seq);
    }, [this] {
        fEventsRead = false;
        ++fBatches;
    }, [this] {
        if (fBatches > 0 && --fBatches == 0 && fEnterGrabsDue)
            applyEnterGrabs();
    });
    fRecorder = std::make_unique<TX11Recorder>();
    fRecorder->SetWatchedClient(D.fClientBase);
    if (!fRecorder->Start(QByteArray(DisplayString(D.fDpy.get())), fRelay.get(), &fError)) {
        fRecorder.reset();
        fRelay.reset();
        return 0;
    }
    fError.clear();
    // The state a key is handed over by is the state when the main thread goes to sleep.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        fBeforeSleep = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &fMailbox, [this] {
            // (A batch whose handling waits in an event loop of its own.)
            if (fEnterGrabsDue)
                applyEnterGrabs();
            publishKeeping();
        });
    fReceiver = mainWindow;
    fIgnoreCaps = false;
    fModifiersDown.clear();
    fSwallowed.clear();
    D.fKeymap.ResetCompose();
    // Typing is followed from now on: the compose table is made beside it.
    D.fKeymap.PrepareCompose();
    fId = ++gLastHookId;
    return fId;
}

void TX11DesktopImpl::THook::Stop()
{
    // A connection whose server is gone takes no request more: the keys held, the
    // grabs and the map went with the server.
    const bool gone = X11ConnectionGone(D.fDpy.get());
    if (gone) {
        fHold = fReleasing = fAckPending = false;
        fHoldLimit.stop();
        fHeld.clear();
    }
    // The keyboard goes back with everything it held.
    if (fHold || !fHeld.empty()) {
        fHold = fReleasing = fAckPending = false;
        fHoldLimit.stop();
        replayHeld(TInjector::THoldStep::End);
    }
    fStreamHeld = false;
    fDisabled = false;
    fBlockEnter = false;
    fEnterNeeded = false;
    fEnterHold = fHoldMarkPending = false;
    fEnterPassive = 0;
    D.fEnterWanted = false;
    fEnterGrabsDue = false;
    fBatches = 0;
    if (!gone)
        D.setEnterGrabs(false);
    QObject::disconnect(fBeforeSleep);
    if (fRecorder)
        fRecorder->Stop();
    fRecorder.reset();
    // Recorded items still on their way die with the relay; reports already made
    // reach the main window, as posted messages would.
    TX11RecordRelay::Dispose(std::move(fRelay));
    // Without the recording the map follows the server's notices at once.
    if (!gone) {
        D.applyAllKeymapChanges();
        D.setWordsEnabled(false);
    }
    D.fWords.clear();
    fReceiver = nullptr;
    fId = 0;
}

bool TX11DesktopImpl::THook::PostThreadMessage(std::uint32_t threadId, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (threadId == 0 || threadId != fId || !fRecorder)
        return false;
    // Nothing is asked of a connection known broken but the end of the hook.
    if (D.connectionBroken() && msg != WM_QUIT)
        return false;
    const TCall call(*this);
    // What the main window asks for follows the keys typed before.
    fRecorder->PostKept();
    switch (msg) {
    case WM_QUIT:
        Stop();
        break;
    case WM_BLOCK:
        D.setWordsEnabled(wParam != 0);
        updateEnterGrabs();
        post(WM_HOOKLOG, kLogMessage, 1030);
        break;
    case WM_BLOCKKEY:
        D.blockWord(std::uint16_t(wParam), lParam != 0);
        post(WM_HOOKLOG, kLogMessage, 1034);
        break;
    case WM_BLOCKKEYBORD:
        post(WM_HOOKLOG, kLogMessage, 1031);
        if (wParam)
            holdOn(lParam);
        else
            holdOff(lParam);
        break;
    case WM_HOOKDISABLE:
        fDisabled = wParam != 0;
        updateEnterGrabs();
        break;
    case WM_BLOCKENTER:
        fBlockEnter = wParam != 0;
        fEnterNeeded = lParam != 0;
        updateEnterGrabs();
        post(WM_HOOKLOG, kLogMessage, 1041);
        break;
    case WM_IGNORECAPS:
        fIgnoreCaps = wParam != 0;
        break;
    case WM_HOOKPING:
        post(WM_HOOKPING, 1, 1);
        break;
    default:
        break;
    }
    publishKeeping();
    return true;
}

void TX11DesktopImpl::THook::SetTypingWait(TTypingWait wait)
{
    fWait = std::move(wait);
    fWaitKeysMade = false;
    publishKeeping();
}

void TX11DesktopImpl::THook::publishKeeping()
{
    if (!fRecorder)
        return;
    // Keys go at once while the hook holds typing or waits for its own keys, and while
    // the receiver needs every key.
    const bool allowed = fReceiver && !fHold && !fReleasing && !fStreamHeld && !fEndingHold && fEnterPassive == 0
        && !fDisabled && !D.fHoldGrab && D.fOwn.empty() && fWait.Now && fWait.CharMayWait && fWait.Now();
    if (!allowed) {
        fRecorder->SetKeeping(false, {}, {}, 0, {});
        return;
    }
    const std::uint64_t stamp = fWait.RuleStamp ? fWait.RuleStamp() : 0;
    if (!fWaitKeysMade || stamp != fWaitStamp || D.fKeymap.Generation() != fWaitKeymap) {
        // A press waits when the key types a character that may wait, with Shift and
        // without; a release when the key is no modifier (whose state the hook follows)
        // and not Caps Lock (whose release may be answered).
        // Where the receiver needs the ends of some abbreviations at once, a press that
        // may end one waits unless the text typed with it ends none (checked), and the
        // characters of the keys that may wait let the recording follow the text. A
        // blank or another ending character waits unless the text before it ends an
        // abbreviation that it may end.
        TTypedEndingsPtr awaited = fWait.Awaited ? fWait.Awaited() : nullptr;
        if (awaited && awaited->Empty())
            awaited = nullptr;
        TTypedEndingsPtr ending = fWait.Ending ? fWait.Ending() : nullptr;
        if (ending && ending->Empty())
            ending = nullptr;
        TX11Recorder::TKeyChars chars{};
        TX11Recorder::TKeyChecks checks{};
        fWaitPresses = fWaitReleases = fWaitChecked = {};
        for (int kc = 8; kc <= 255; ++kc) {
            bool press = true, checked = false, release = true;
            for (unsigned state : {0u, unsigned(ShiftMask)}) {
                const std::uint16_t key = D.fKeymap.KeyToVk(kc, state);
                release = release && !vk::IsModifier(key) && key != vk::Capital;
                const char32_t ch = D.fKeymap.KeyChar(kc, state, false);
                const bool mayWait = release && ch != 0 && fWait.CharMayWait(ch);
                press = press && mayWait;
                std::uint8_t check = 0;
                if (!release || ch == 0 || ch > 0xFFFF)
                    check = 0;
                else if (mayWait)
                    check = TX11Recorder::WaitsAnyway;
                else if (awaited && fWait.CharMayWaitUnlessAwaited && fWait.CharMayWaitUnlessAwaited(ch))
                    check = TX11Recorder::CheckAwaited;
                else if (ending && fWait.CharMayWaitUnlessEnding && fWait.CharMayWaitUnlessEnding(ch))
                    // (It may be the last character of one that waits for Enter as well.)
                    check = TX11Recorder::CheckEnding | (awaited ? TX11Recorder::CheckAwaited : 0);
                checks[std::size_t(kc)][state ? 1 : 0] = check;
                checked = checked || check != 0;
                chars[std::size_t(kc)][state ? 1 : 0] = ch <= 0xFFFF ? TTypedEndings::Fold(char16_t(ch)) : 0;
            }
            const std::uint64_t bit = std::uint64_t(1) << (kc % 64);
            if (press)
                fWaitPresses[std::size_t(kc) / 64] |= bit;
            else if (checked)
                fWaitChecked[std::size_t(kc) / 64] |= bit;
            if (release)
                fWaitReleases[std::size_t(kc) / 64] |= bit;
        }
        fRecorder->SetKeepingText(std::move(awaited), std::move(ending), chars, checks);
        fWaitStamp = stamp;
        fWaitKeymap = D.fKeymap.Generation();
        fWaitKeysMade = true;
    }
    // A key that a grab of the program may take goes at once.
    TX11Recorder::TKeySet presses = fWaitPresses, releases = fWaitReleases, checked = fWaitChecked;
    const auto drop = [&](int kc) {
        if (kc > 0 && kc <= 255) {
            presses[std::size_t(kc) / 64] &= ~(std::uint64_t(1) << (kc % 64));
            releases[std::size_t(kc) / 64] &= ~(std::uint64_t(1) << (kc % 64));
            checked[std::size_t(kc) / 64] &= ~(std::uint64_t(1) << (kc % 64));
        }
    };
    for (const auto& [id, h] : D.fSystemHotkeys)
        drop(h.Keycode);
    for (const auto& [word, g] : D.fWords)
        drop(g.Keycode);
    for (int kc : D.fEnterCodes)
        drop(kc);
    fRecorder->SetKeeping(true, presses, releases, unsigned(ShiftMask | LockMask) | D.fKeymap.NumLockMask(), checked);
    // The text the next typed character goes to, once everything handed over has been
    // handled, its reports and a compose sequence included.
    QStringView text;
    const bool known = fHandling == 0 && fOutbox.empty() && D.fKeymap.ComposeIdle() && fWait.TextBefore
        && fWait.TextBefore(text);
    fRecorder->SetTypedText(known, fHandledSeq, text);
}

void TX11DesktopImpl::THook::post(unsigned msg, WPARAM w, LPARAM l)
{
    if (!fReceiver)
        return;
    fOutbox.push_back({fReceiver, TMessage{msg, w, l, 0}});
    if (fDirect > 0 || fHandOverPosted)
        return;
    fHandOverPosted = true;
    QMetaObject::invokeMethod(
        &fMailbox,
        [this] {
            fHandOverPosted = false;
            handOver();
        },
        Qt::QueuedConnection);
}

void TX11DesktopImpl::THook::handOver()
{
    // A handler may process messages and so hand over the reports after its own
    // (as posted reports were handled there): each leaves the queue before it is
    // handled, and the order stays.
    while (!fOutbox.empty()) {
        const TReport r = std::move(fOutbox.front());
        fOutbox.pop_front();
        if (r.Receiver)
            SendMessageTo(r.Receiver, r.Message.Msg, r.Message.WParam, r.Message.LParam);
    }
}

std::uint8_t TX11DesktopImpl::THook::hookFlags() const
{
    auto down = [this](std::initializer_list<std::uint16_t> keys) {
        for (std::uint16_t k : keys)
            if (fModifiersDown.count(k))
                return true;
        return false;
    };
    std::uint8_t f = 0;
    if (down({vk::LShift, vk::RShift, vk::Shift}))
        f |= 2;
    if (down({vk::LControl, vk::RControl, vk::Control}))
        f |= 4;
    if (down({vk::LMenu, vk::RMenu, vk::Menu}))
        f |= 8;
    if (down({vk::LWin, vk::RWin}))
        f |= 16;
    return f;
}

void TX11DesktopImpl::THook::Process(const TX11Recorded& r)
{
    switch (r.Kind) {
    case TX11Recorded::StartOfData:
        if (fRecorder)
            post(WM_HOOKLOG, kLogRecording, LPARAM(fRecorder->DataClientBase()));
        post(WM_HOOKREADY, 0, 0);
        break;
    case TX11Recorded::EndOfData:
        // The program's own stop drops the reports still on their way, this one too:
        // a stream that ends here ended by itself (the connection was lost or killed),
        // and typed text is no longer followed. The main window starts it again once
        // the server has answered the desktop: a server that went away broke the
        // desktop's connection too, which ends the program, and a server on its way
        // out may take a new connection and never answer it.
        if (fRecorder)
            D.afterServerAnswers([this, id = fId] {
                if (fRecorder && fId == id)
                    post(WM_HOOKERROR, 1, 0);
            });
        break;
    case TX11Recorded::WindowGone:
        if (D.fHoldGrab && D.fHoldWindow != D.fRoot && !D.holdWindowViewable())
            holdWindowGone();
        break;
    case TX11Recorded::ClientRequest: {
        const int opcode = r.Opcode;
        if (opcode == X_NoOperation && r.ClientBase == D.fClientBase)
            for (const TOwnEvent& e : D.ownMarksSeen(std::uint32_t(r.ClientSeq))) {
                if (e.Keycode <= 0)
                    marker(TMark(e.Keycode));
                else
                    keyEventOf(TOwnKind::Replayed, e.Keycode, e.Down, e.State, 0);
            }
        else if (opcode == X_ChangeKeyboardMapping)
            coreMapping(r.Request);
        break;
    }
    case TX11Recorded::DeviceEvent:
        if (r.Type == KeyPress || r.Type == KeyRelease)
            keyEvent(r.Detail, r.Type == KeyPress, r.State, r.Time);
        else if (r.Type == ButtonPress || r.Type == ButtonRelease)
            buttonEvent(r.Detail, r.Type == ButtonPress, r.X, r.Y);
        break;
    }
}

void TX11DesktopImpl::THook::coreMapping(const QByteArray& request)
{
    // ChangeKeyboardMapping: count, length, first key code, keysyms per key code,
    // then the keysyms, in the sender's byte order (a client of this computer).
    if (request.size() < 8)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(request.constData());
    const int count = p[1];
    const int first = p[4];
    const int perKey = p[5];
    if (perKey == 0 || request.size() < 8 + count * perKey * 4)
        return;
    std::vector<std::uint32_t> syms(std::size_t(count) * std::size_t(perKey));
    std::memcpy(syms.data(), p + 8, syms.size() * 4);
    D.fKeymap.ApplyCoreMapping(first, perKey, syms);
}

// ---- The hold of the user's typing ----------------------------------------------------------
//
// While the program writes into the target, the keyboard is grabbed (the user's keys
// go to the program, not to the target) and lifted only around each batch of the
// program's own keys. The recording tells which key went where: the grab, its
// lifting and its end are marked in the recorded stream by no-operation requests,
// so a key recorded between the marks went to the grab. Those keys are kept, in
// order, and sent on when the hold ends; the hook then reports them as typed, so
// an abbreviation typed meanwhile is matched as usual. The acknowledgement goes out
// when the recording reaches the grab's mark: every key that reached the target
// before it has been reported by then.

void TX11DesktopImpl::THook::holdOn(LPARAM seq)
{
    if (fHold) {
        // Held already (an end on its way is called off; a hold that a swallowed Enter
        // began is the program's now).
        fReleasing = false;
        fEnterHold = false;
        fHoldLimit.start(MaxHoldMs);
        if (fHoldMarkPending) {
            fAckPending = true;
            fAckSeq = seq;
        } else {
            post(WM_HOOKBLOCKACK, 1, seq);
        }
        return;
    }
    QString error;
    const qint64 start = D.fClock.TickCount();
    while (!D.grabForHold(&error, mkHoldOn)) {
        if (D.fClock.TickCount() - start >= GrabWaitMs) {
            fError = error;
            post(WM_HOOKLOG, kLogHoldRefused, 0);
            post(WM_HOOKBLOCKACK, 0, seq);
            return;
        }
        D.fClock.Sleep(5);
    }
    fHold = true;
    D.fHoldGrab = true;
    D.setEnterGrabs(false);
    fAckPending = true;
    fAckSeq = seq;
    fHoldMarkPending = true;
    fHoldLimit.start(MaxHoldMs);
}

void TX11DesktopImpl::THook::holdOff(LPARAM seq)
{
    askRelease();
    post(WM_HOOKBLOCKACK, 0, seq);
}

void TX11DesktopImpl::THook::askRelease()
{
    fEnterHold = false;
    if (fHold && !fReleasing) {
        fReleasing = true;
        fAckPending = false;
        // The grab stays until the recording has delivered every key it took; should
        // that not come, the limit ends the hold all the same.
        fHoldLimit.start(ReleaseWaitMs);
        D.noteMark(mkRelease);
        D.pushRecording();
        XFlush(D.fDpy.get());
    }
}

void TX11DesktopImpl::THook::updateEnterGrabs()
{
    // Enter and Tab are grabbed only while one may end an abbreviation: at other times
    // they reach the target as the user types them.
    D.fEnterWanted = fBlockEnter && fEnterNeeded && D.fWordsEnabled && !fDisabled && fRecorder;
    // Within a batch of recorded items they follow once it is handled: the keys kept in
    // it may let them go and take them again one after the other (an Enter that came to
    // them meanwhile is known by its press and sent on where they were no longer wanted).
    if (fBatches > 0) {
        fEnterGrabsDue = true;
        // The keys of the batch after this are told by the codes the grabs will take.
        if (D.fEnterWanted)
            D.fEnterCodes = D.enterCodesNow();
        return;
    }
    applyEnterGrabs();
}

void TX11DesktopImpl::THook::applyEnterGrabs()
{
    fEnterGrabsDue = false;
    // While typing is held the hold's grab takes every key: they are set when it ends.
    if (!D.fHoldGrab && !D.connectionBroken())
        D.setEnterGrabs(D.fEnterWanted);
}

// Enter or Tab went to its grab: it is reported as typed and never reaches the
// target (the program sends it on, or writes a phrase and types it after). The
// grab keeps the keyboard until the key is up; the hold's grab takes over at once,
// so the keys typed after it wait until the program has taken it. Flags: how the
// character is reported (one the program no longer wanted as an ending key is
// reported as passed and kept, to be sent on as it is).
void TX11DesktopImpl::THook::swallowEnter(int keycode, std::uint16_t key, unsigned state, LPARAM flags)
{
    fSwallowed.insert(keycode);
    char32_t ch = D.fKeymap.KeyChar(keycode, state, true);
    if (ch != U'\r' && ch != U'\t')
        ch = key == vk::Tab ? U'\t' : U'\r';
    if ((flags & HookCharPassed) && key != 0)
        post(WM_HOOKKEYDOWN, key, 0);
    post(WM_HOOKCHAR, WPARAM(ch), LPARAM(key & 0xFF) | (D.fKeymap.IsExtended(keycode) ? 0x100 : 0) | flags);
    // The key's grab keeps the keyboard from here until the key is up or the hold's
    // grab takes over.
    fStreamHeld = true;
    fEnterPassive = keycode;
    if (fHold)
        return;
    QString error;
    if (!D.grabForHold(&error, mkHoldOn))
        return;
    fHold = true;
    fEnterHold = true;
    D.fHoldGrab = true;
    D.setEnterGrabs(false);
    fHoldMarkPending = true;
    fHoldLimit.start(MaxHoldMs);
    // The program takes the key in the order of its messages: when the second of
    // these runs, it has sent the key on or asked for a phrase to be written (whose
    // hold then takes this one over).
    QMetaObject::invokeMethod(
        &fHoldLimit,
        [this] {
            QMetaObject::invokeMethod(
                &fHoldLimit,
                [this] {
                    if (fEnterHold)
                        askRelease();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TX11DesktopImpl::THook::endHold(WPARAM logEvent, LPARAM logValue)
{
    if (logEvent != 0)
        post(WM_HOOKLOG, logEvent, logValue);
    fHold = fReleasing = fAckPending = fEnterHold = false;
    fHoldLimit.stop();
    replayHeld(TInjector::THoldStep::End);
}

// The server ended the hold's grab with its window (the target's window that had the
// focus was unmapped or destroyed): the keys recorded from here reached the window
// that has the focus now, until the grab is set again.
void TX11DesktopImpl::THook::holdWindowGone()
{
    fStreamHeld = false;
    D.fHoldWindow = D.fRoot;
    if (!fHold || fReleasing)
        return;
    QString error;
    if (!D.grabForHold(&error, mkResume))
        HoldLost();
}

void TX11DesktopImpl::THook::HoldLost()
{
    post(WM_HOOKLOG, kLogHoldLost, 0);
    fHold = fReleasing = fAckPending = fEnterHold = false;
    fHoldLimit.stop();
    // What was held until now is sent on now; the rest reaches the other client.
    replayHeld(TInjector::THoldStep::End);
}

void TX11DesktopImpl::THook::marker(TMark mark)
{
    switch (mark) {
    case mkHoldOn:
        fStreamHeld = true;
        fEnterPassive = 0;
        fHoldMarkPending = false;
        if (fAckPending) {
            fAckPending = false;
            post(WM_HOOKBLOCKACK, 1, fAckSeq);
        }
        break;
    case mkResume:
        fStreamHeld = true;
        break;
    case mkPause:
        fStreamHeld = false;
        break;
    case mkRelease:
        if (fReleasing)
            endHold(0);
        break;
    case mkHoldOff:
        fStreamHeld = false;
        fEnterPassive = 0;
        // Keys that went to the grab after the end was asked, before it took effect
        // (the end waits for them; should that wait have run out, they follow now).
        if (!fEndingHold && (!fHeld.empty() || !fRepress.empty()))
            replayHeld(TInjector::THoldStep::End);
        fHeldDown.clear();
        break;
    case mkBatchStart:
        // The batch let go of the keyboard: a swallowed Enter's grab is gone.
        if (fEnterPassive != 0) {
            fEnterPassive = 0;
            fStreamHeld = false;
        }
        break;
    case mkKeymap:
        D.keymapMarkSeen();
        break;
    case mkBatchEnd:
        break;
    }
}

void TX11DesktopImpl::THook::holdKey(int keycode, bool down, unsigned state)
{
    const std::uint16_t key = D.fKeymap.KeyToVk(keycode, state);
    if (key == vk::Escape) {
        // Esc cancels the insertion: reported at once, never sent on.
        post(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, key, 0);
        return;
    }
    if (down) {
        fHeldDown.insert(keycode);
        // What the key types in the map of its time (a client's binding of the key
        // counts from where the recorded stream shows it).
        fHeld.push_back({keycode, true, state, D.fKeymap.KeysymOf(keycode, state), D.fKeymap.IsRebound(keycode)});
    } else if (fHeldDown.erase(keycode) != 0) {
        fHeld.push_back({keycode, false});
    } else if (vk::IsModifier(key)) {
        // Pressed before the hold: pressed again before the held keys are sent on,
        // so that they type what the user typed.
        if (std::find(fRepress.begin(), fRepress.end(), keycode) == fRepress.end())
            fRepress.push_back(keycode);
        fHeld.push_back({keycode, false});
    }
    // The release of another key pressed before the hold: its press reached the
    // target, its release needs not.
    if (fHeld.size() >= MaxHeldEvents && fHold && !fReleasing) {
        post(WM_HOOKLOG, kLogHoldLimit, 1);
        holdOff(0);
    }
}

void TX11DesktopImpl::THook::replayHeld(TInjector::THoldStep step)
{
    D.fInjector->Replay(
        [this, step] {
            // The grab is gone and the server held: every key the grab took is read
            // from the recording before any is sent on. Keys it took after the end was
            // asked would otherwise follow later, behind keys the user typed after the
            // grab (those reach the target directly).
            if (step == TInjector::THoldStep::End && D.fHoldOffSeq != 0 && fRecorder && !fEndingHold) {
                fEndingHold = true;
                D.pushRecording();
                XFlush(D.fDpy.get());
                if (!fRecorder->DeliverUpTo(D.fHoldOffSeq, EndDrainMs))
                    qWarning("X11 hook: the end of the typing hold was not seen in the recording in time");
                fEndingHold = false;
            }
            D.fHoldOffSeq = 0;
            std::vector<TX11HeldKey> keys;
            keys.reserve(fRepress.size() + fHeld.size());
            // Modifiers go by their key codes whatever they type.
            for (int kc : fRepress)
                keys.push_back({kc, true});
            keys.insert(keys.end(), fHeld.begin(), fHeld.end());
            fRepress.clear();
            fHeld.clear();
            return keys;
        },
        step);
}

void TX11DesktopImpl::THook::keyEvent(int keycode, bool down, unsigned state, unsigned long time)
{
    // A server under load now and then leaves some of the held keys that the program
    // sent on out of the recording: the target got them, so they count as typed, in
    // their place before this key.
    std::vector<TOwnEvent> missed;
    const TOwnKind kind = D.takeOwnKey(keycode, down, missed);
    for (const TOwnEvent& e : missed)
        keyEventOf(TOwnKind::Replayed, e.Keycode, e.Down, e.State, time);
    keyEventOf(kind, keycode, down, state, time);
}

void TX11DesktopImpl::THook::keyEventOf(TOwnKind kind, int keycode, bool down, unsigned state, unsigned long time)
{
    // A key of the user's moved: what the server says of the keyboard is asked again
    // (the program's own keys were applied to it when they were sent).
    if (kind != TOwnKind::Own)
        D.forgetKeyState();
    // The keyboard map as it was when the key was typed: a change announced already
    // counts only from its own time on (a key without a time goes by the map as it is).
    if (time != 0)
        D.applyKeymapChangesUpTo(time);
    if (kind == TOwnKind::NotOwn && !down && keycode == fEnterPassive) {
        // The swallowed key is up before the hold's grab took over: its grab ended,
        // and what comes next reaches the target.
        fEnterPassive = 0;
        fStreamHeld = false;
    }
    if (kind == TOwnKind::NotOwn && fStreamHeld) {
        holdKey(keycode, down, state);
        return;
    }
    // The user's keys that the hold sent on are typing like any other.
    const bool own = kind == TOwnKind::Own;
    // A layout switched before the key must be known before the key is read: the
    // desktop's notices are read once for the keys of a batch, which were all typed
    // before it was handed over.
    if (!own && down) {
        if (!fEventsRead) {
            fEventsRead = true;
            D.processEvents();
        }
        if (time != 0)
            D.applyKeymapChangesUpTo(time);
    }
    const std::uint16_t key = D.fKeymap.KeyToVk(keycode, state);
    const WPARAM injected = own ? 1 : 0;
    if (vk::IsModifier(key)) {
        const bool was = fModifiersDown.count(key) != 0;
        if (down)
            fModifiersDown.insert(key);
        else
            fModifiersDown.erase(key);
        if (was != down || down)
            post(WM_HOOKMODIFIER, key, hookFlags());
        post(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, key, injected);
        return;
    }
    if (key == vk::Capital && !own && fIgnoreCaps) {
        // Caps Lock is to be ignored: the notice goes out, and once the key is up
        // its toggle is undone.
        if (down)
            post(WM_HOOKCAPSLOCK, 0, 0);
        else
            D.fInjector->SendInput({TInputEvent::KeyEvent(vk::Capital, 0, 0, InjectedInputMarker),
                                    TInputEvent::KeyEvent(vk::Capital, 0, kfKeyUp, InjectedInputMarker)});
        return;
    }
    if (own) {
        if (key != 0)
            post(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, key, injected);
        return;
    }
    if (!down) {
        fSwallowed.erase(keycode);
        if (key != 0)
            post(WM_HOOKKEYUP, key, 0);
        return;
    }
    TGrabKind grab = D.grabKindOf(keycode, state);
    // A key that another client's grab took (Enter choosing in an open menu) reached
    // that client: it is typing like any other, and never sent on a second time.
    const bool tookElsewhere =
        grab != TGrabKind::NoGrab && kind != TOwnKind::Replayed && !D.tookPress(keycode, time);
    if (tookElsewhere)
        grab = TGrabKind::NoGrab;
    if (grab == TGrabKind::NoGrab && kind == TOwnKind::NotOwn && D.isEnterCode(keycode, state)
        && D.tookPress(keycode, time)) {
        // The grab of the ending keys took the key, though the program let them go by
        // the time it read the keys typed before it (which had waited): the target never
        // got it. It goes on as typed, before the keys after it, and ends nothing, as
        // where the grab had gone before the key.
        swallowEnter(keycode, key, state, HookCharPassed | HookCharKept);
        return;
    }
    switch (grab) {
    case TGrabKind::System:
        // The desktop reports a system hotkey itself, and nothing else.
        fSwallowed.insert(keycode);
        return;
    case TGrabKind::Word:
        fSwallowed.insert(keycode);
        post(WM_HOOKKEYDOWN, key, 0);
        // The character the key types in the layout of its time goes with it, marked
        // as kept from the target: a popup that takes the keyboard searches with it.
        if (const char32_t ch = D.fKeymap.KeyChar(keycode, state, false); ch != 0 && ch <= 0xFFFF && !fDisabled)
            post(WM_HOOKCHAR, WPARAM(ch), LPARAM(key & 0xFF) | HookCharTaken);
        return;
    case TGrabKind::Enter:
        // Keys the hold sent on reached the target.
        if (kind == TOwnKind::Replayed)
            break;
        swallowEnter(keycode, key, state);
        return;
    case TGrabKind::NoGrab:
        break;
    }
    if (key != 0)
        post(WM_HOOKKEYDOWN, key, 0);
    char32_t ch = D.fKeymap.KeyChar(keycode, state, true);
    if (ch == 0 || fDisabled)
        return;
    LPARAM passed = 0;
    if ((kind == TOwnKind::Replayed || tookElsewhere) && D.fEnterWanted && (ch == U'\r' || ch == U'\t')) {
        // The program takes an Enter or Tab as kept from the target and sends it on;
        // one that the hold sent on, or that another client took, is there already.
        // Enter is a line break that reached the target; Tab is not reported as typed.
        if (ch == U'\t')
            return;
        ch = U'\n';
    } else if (fBlockEnter && !D.fEnterWanted && (ch == U'\r' || ch == U'\t')) {
        // Not kept, as no abbreviation waited for an ending key: it reached the target
        // (the program may want one by the time it reads this, and must not send it again).
        passed = HookCharPassed;
    }
    const LPARAM l = LPARAM(key & 0xFF) | (D.fKeymap.IsExtended(keycode) ? 0x100 : 0) | passed;
    if (ch > 0xFFFF) {
        post(WM_HOOKCHAR, QChar::highSurrogate(ch), l);
        post(WM_HOOKCHAR, QChar::lowSurrogate(ch), l);
    } else {
        post(WM_HOOKCHAR, WPARAM(ch), l);
    }
}

void TX11DesktopImpl::THook::buttonEvent(int button, bool down, int x, int y)
{
    // Buttons 4 and up are the wheel.
    static const struct {
        std::uint16_t Key;
        unsigned Down, Up;
    } buttons[] = {{vk::LButton, WM_LBUTTONDOWN, WM_LBUTTONUP},
                   {vk::MButton, WM_MBUTTONDOWN, WM_MBUTTONUP},
                   {vk::RButton, WM_RBUTTONDOWN, WM_RBUTTONUP}};
    if (button < 1 || button > 3)
        return;
    const auto& b = buttons[button - 1];
    if (down)
        D.processEvents();
    post(WM_HOOKMOUSEPOS, WPARAM(x), y);
    post(WM_HOOKCLICK, b.Key, down ? b.Down : b.Up);
}
