#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int gPipe[2] = {-1, -1};
struct sigaction gFormer[std::size(kSignals)];

extern "C" void OnTerminationSignal(int sig)
{
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    // Nothing else is safe here; a full pipe already holds a pending signal.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[0], &b, 1);
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> Handler, QObject* Parent)
    : QObject(Parent), fHandler(std::move(Handler))
{
    if (gPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    fNotifier = new QSocketNotifier(gPipe[1], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction sa {};
        sa.sa_handler = OnTerminationSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &sa, &gFormer[i]);
    }
    fActive = true;
}

TTerminationSignals::~TTerminationSignals()
{
    if (!fActive)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &gFormer[i], nullptr);
    delete fNotifier;
    fNotifier = nullptr;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TTerminationSignals::Drain()
{
    unsigned char buffer[16];
    ssize_t n;
    int last = 0;
    while ((n = ::read(gPipe[1], buffer, sizeof buffer)) > 0)
        last = buffer[n - 1];
    // A burst of signals ends the program once.
    if (last != 0 && fHandler)
        fHandler(last);
}

QString SignalRequestName(int Signal)
{
    const char* name = Signal == SIGTERM ? "SIGTERM" : Signal == SIGINT ? "SIGINT" : Signal == SIGHUP ? "SIGHUP" : "a signal";
    return QStringLiteral("%1 (signal %2)").arg(QLatin1String(name)).arg(Signal);
}
