// A small X session manager for the end-to-end tests, built on libSM's server side: it
// speaks the session management protocol (XSMP) to the clients of a test's session the
// way a desktop's session manager does, and tells what happens on its standard output,
// one line an event.
//
// It listens on a local (Unix) socket only and prints "SESSION_MANAGER=<address>" first.
// A client that registers gets an id and the first save-yourself (local, no shut-down),
// as the protocol asks for a new client; "registered <id>" is printed once it has
// answered. A line "shutdown" on standard input ends the session: every client is asked
// to save itself for the end of the session ("save-yourself-done <1|0>" when it answers),
// and once all have answered each is told to die; "closed <id>" follows when a client
// closes its connection. The program ends at the end of its standard input.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// libICE offers no public way to keep a transport from listening; this entry point of its
// transport layer (exported, used by X servers for "-nolisten") does it. Without it the
// manager would also listen on TCP on every address.
extern "C" int _IceTransNoListen(const char* protocol);

namespace {

struct TClient {
    SmsConn Sms = nullptr;
    IceConn Ice = nullptr;
    std::string Id;
    bool Registered = false;  // "registered" told
    bool Saving = false;      // a save-yourself waits for its answer
    bool ShutDownSave = false;
    bool Closed = false;
};

std::vector<TClient*> gClients;
// The open connections, with a client or still before its protocol set-up.
std::vector<IceConn> gConnections;
bool gShuttingDown = false;

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void FreeProperties(int count, SmProp** props)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}

// Once every client of a session that ends has saved itself, each is told to die.
void DieWhenAllSaved()
{
    if (!gShuttingDown)
        return;
    for (const TClient* c : gClients)
        if (!c->Closed && c->Saving)
            return;
    for (TClient* c : gClients)
        if (!c->Closed && c->ShutDownSave) {
            c->ShutDownSave = false;
            SmsDie(c->Sms);
            Say("die " + c->Id);
        }
}

Status RegisterClient(SmsConn sms, SmPointer data, char* previousId)
{
    auto* c = static_cast<TClient*>(data);
    std::free(previousId);
    char* id = SmsGenerateClientID(sms);
    if (!id)
        return 0;
    c->Id = id;
    SmsRegisterClientReply(sms, id);
    std::free(id);
    // A new client saves itself once at once (local state, no shut-down).
    c->Saving = true;
    SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
}

void InteractRequest(SmsConn sms, SmPointer, int)
{
    SmsInteract(sms);
}

void InteractDone(SmsConn, SmPointer, Bool cancelShutdown)
{
    if (cancelShutdown)
        Say("shutdown-cancel-asked");
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2Request(SmsConn sms, SmPointer)
{
    SmsSaveYourselfPhase2(sms);
}

void SaveYourselfDone(SmsConn sms, SmPointer data, Bool success)
{
    auto* c = static_cast<TClient*>(data);
    c->Saving = false;
    SmsSaveComplete(sms);
    if (!c->Registered) {
        c->Registered = true;
        Say("registered " + c->Id);
    } else {
        Say(std::string("save-yourself-done ") + (success ? "1" : "0"));
    }
    DieWhenAllSaved();
}

void CloseConnection(SmsConn sms, SmPointer data, int count, char** reasons)
{
    auto* c = static_cast<TClient*>(data);
    SmFreeReasons(count, reasons);
    c->Closed = true;
    c->Saving = false;
    Say("closed " + c->Id);
    IceConn ice = SmsGetIceConnection(sms);
    SmsCleanUp(sms);
    c->Ice = nullptr;
    std::erase(gConnections, ice);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    DieWhenAllSaved();
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props)
{
    FreeProperties(count, props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn sms, SmPointer)
{
    SmsReturnProperties(sms, 0, nullptr);
}

Status NewClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**)
{
    auto* c = new TClient;
    c->Sms = sms;
    c->Ice = SmsGetIceConnection(sms);
    gClients.push_back(c);
    std::memset(cb, 0, sizeof *cb);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    cb->register_client.callback = RegisterClient;
    cb->register_client.manager_data = c;
    cb->interact_request.callback = InteractRequest;
    cb->interact_request.manager_data = c;
    cb->interact_done.callback = InteractDone;
    cb->interact_done.manager_data = c;
    cb->save_yourself_request.callback = SaveYourselfRequest;
    cb->save_yourself_request.manager_data = c;
    cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    cb->save_yourself_phase2_request.manager_data = c;
    cb->save_yourself_done.callback = SaveYourselfDone;
    cb->save_yourself_done.manager_data = c;
    cb->close_connection.callback = CloseConnection;
    cb->close_connection.manager_data = c;
    cb->set_properties.callback = SetProperties;
    cb->set_properties.manager_data = c;
    cb->delete_properties.callback = DeleteProperties;
    cb->delete_properties.manager_data = c;
    cb->get_properties.callback = GetProperties;
    cb->get_properties.manager_data = c;
    return 1;
}

// Clients on the local socket are the user's own: they need no authentication. (The
// name stays libICE's: it frees it.)
Bool AcceptLocalHost(char*)
{
    return True;
}

void EndSession()
{
    gShuttingDown = true;
    for (TClient* c : gClients)
        if (!c->Closed && c->Registered) {
            c->Saving = true;
            c->ShutDownSave = true;
            SmsSaveYourself(c->Sms, SmSaveBoth, True, SmInteractStyleAny, False);
            Say("save-yourself " + c->Id);
        }
    DieWhenAllSaved();
}

// The session's state is saved while it goes on (a desktop's "save session").
void Checkpoint()
{
    for (TClient* c : gClients)
        if (!c->Closed && c->Registered && !c->Saving) {
            c->Saving = true;
            SmsSaveYourself(c->Sms, SmSaveBoth, False, SmInteractStyleNone, False);
            Say("checkpoint " + c->Id);
        }
}

} // namespace

int main()
{
    _IceTransNoListen("tcp");
    char error[256] = {};
    if (!SmsInitialize("QuilletTest", "1.0", NewClient, nullptr, AcceptLocalHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        char* address = IceGetListenConnectionString(listeners[i]);
        const bool local = address && (std::strncmp(address, "local/", 6) == 0 || std::strncmp(address, "unix/", 5) == 0);
        if (!local) {
            std::fprintf(stderr, "a listener that is not local: %s\n", address ? address : "?");
            return 1;
        }
        std::free(address);
        IceSetHostBasedAuthProc(listeners[i], AcceptLocalHost);
    }
    char* ids = IceComposeNetworkIdList(count, listeners);
    Say(std::string("SESSION_MANAGER=") + ids);
    std::free(ids);

    std::string input;
    bool inputOpen = true;
    while (inputOpen) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        const std::vector<IceConn> watched = gConnections;
        for (IceConn ice : watched)
            fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                inputOpen = false;
            } else {
                input.append(buffer, size_t(n));
                for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
                    if (input.compare(0, end, "shutdown") == 0)
                        EndSession();
                    else if (input.compare(0, end, "checkpoint") == 0)
                        Checkpoint();
            }
        }
        for (int i = 0; i < count; ++i)
            if (fds[size_t(1 + i)].revents & POLLIN) {
                IceAcceptStatus status;
                IceConn ice = IceAcceptConnection(listeners[i], &status);
                // The connection's set-up is finished by the messages that follow.
                while (ice && IceConnectionStatus(ice) == IceConnectPending)
                    if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError)
                        break;
                if (!ice)
                    continue;
                if (IceConnectionStatus(ice) == IceConnectAccepted)
                    gConnections.push_back(ice);
                else
                    IceCloseConnection(ice);
            }
        for (size_t k = 0; k < watched.size(); ++k) {
            IceConn ice = watched[k];
            if (!fds[size_t(1 + count) + k].revents || std::find(gConnections.begin(), gConnections.end(), ice) == gConnections.end())
                continue;
            if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesIOError)
                continue;
            // The peer went without closing its session.
            std::erase(gConnections, ice);
            for (TClient* c : gClients)
                if (c->Ice == ice && !c->Closed) {
                    c->Closed = true;
                    c->Saving = false;
                    c->Ice = nullptr;
                    Say("lost " + c->Id);
                    SmsCleanUp(c->Sms);
                }
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
            DieWhenAllSaved();
        }
    }
    for (TClient* c : gClients)
        delete c;
    IceFreeListenObjs(count, listeners);
    return 0;
}
