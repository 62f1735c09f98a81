#pragma once
// One instance of the program per user. The first start takes a lock file in the
// user's private runtime folder and listens on a local socket beside it; a second
// start finds the lock taken, connects to the socket, hands over the first
// recognised switch of its command line (or asks the first to close, or to come to
// the front) and ends.
//
// Wire format, little-endian, one frame per request:
//   "QLT1"      4 bytes   magic
//   kind        u32       1 copy data (a command code with a text), 2 close, 3 show
//   code        u32       the command code of a copy-data request, else 0
//   byteLength  u32       UTF-16 bytes of the text including its NUL; 0 for no text
//   text        byteLength bytes, UTF-16LE, ending with one NUL code unit
// The listener answers each frame with a u32: 0 taken, 1 refused. A connection
// carries at most MaxFramesPerConnection frames. The listener refuses connections
// of other users, frames that break the format and texts above MaxTextBytes.
// It serves at most MaxConnections at once; further ones wait in the socket's queue
// (Backlog places)
// and are taken in the order they came as soon as a served one ends. A connection
// that does not complete a frame within IdleTimeoutMs is closed, so idle or slow
// peers hold a place only briefly.

#include "core/Sockets.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QSocketNotifier;

enum class TInstanceRequest : quint32 {
    CopyData = 1,     // WM_COPYDATA: a command code and its text
    Close = 2,        // WM_CLOSE
    ShowInstance = 3, // WM_SHOWINSTANCE: come to the front, show a balloon
};

// Command codes of the forwarded switches.
enum TInstanceCommand : quint32 {
    icImport = 1,
    icOpen = 2,
    icAddRun = 3,
    icAddFolder = 4,
    icEmbFile = 5,
    icExecPhrase = 6,
    icClean = 7,
    icClose = 8,
    icProtocol = 9,
};

struct TInstanceMessage {
    TInstanceRequest Kind = TInstanceRequest::ShowInstance;
    quint32 Code = 0;     // dwData of a copy-data request
    bool HasData = false; // False: the request carries no text (lpData nil)
    QString Value;

    // cbData: (UTF-16 code units + 1) * 2 with a text, 0 without.
    quint32 ByteLength() const { return HasData ? quint32(Value.size() + 1) * 2 : 0; }

    static TInstanceMessage CopyData(quint32 code, const QString& value);
    static TInstanceMessage CloseRequest();
    static TInstanceMessage ShowRequest();
    bool operator==(const TInstanceMessage& o) const
    {
        return Kind == o.Kind && Code == o.Code && HasData == o.HasData && Value == o.Value;
    }
};

// What a second start sends for its command-line parameters (without the program
// name), in order: the first recognised switch, then a show request when the
// forwarded value is empty; for "-shutdown" only a close request.
QList<TInstanceMessage> BuildForwardMessages(const QStringList& params);

// One frame of the wire format.
QByteArray EncodeInstanceMessage(const TInstanceMessage& msg);

// Readable form of a request for the log: kind, code and the text with control
// characters escaped.
QString DescribeInstanceMessage(const TInstanceMessage& msg);
// A copy-data request as the second start was given it: its switch and value
// ("-execphrase=..."), a link as it is; other requests as DescribeInstanceMessage.
QString InstanceMessageSwitch(const TInstanceMessage& msg);

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 MaxTextBytes = 1024 * 1024;
    static constexpr int MaxFramesPerConnection = 4;
    static constexpr int MaxConnections = 16;
    static constexpr int Backlog = 64;
    static constexpr int IdleTimeoutMs = 1500;
    static constexpr int HeaderSize = 16;

    enum class TRole { First, Second, Failed };
    enum class TForwardResult { Delivered, NoListener, Refused, Failed };

    // RuntimeFolder: the user's private folder (made or checked, mode 0700).
    explicit TSingleInstance(const QString& RuntimeFolder, QObject* parent = nullptr);
    ~TSingleInstance() override;

    QString LockPath() const;
    QString SocketPath() const;

    // Takes the instance lock. First: this process holds it until it ends (a lock of
    // a process that died is free again). Second: another live process holds it.
    // Failed: the folder or the lock file cannot be made; Error says why.
    TRole Acquire(QString* Error);

    // First instance: listens for second starts; False with the reason when it cannot.
    bool Listen(QString* Error);

    // Second instance: delivers the requests in order. Waits up to WaitMs for the
    // first instance's listener (it may still be starting) and up to ReplyMs for
    // each answer.
    TForwardResult Forward(const QList<TInstanceMessage>& Messages, int WaitMs, int ReplyMs, QString* Error);

    // Called on the main thread for every request taken.
    std::function<void(const TInstanceMessage&)> OnMessage;
    // Called with a readable reason for every connection or frame refused.
    std::function<void(const QString&)> OnRefused;

private:
    struct TConnection;
    void AcceptConnections();
    // Takes what the peer sent (as far as one frame's room goes) and carries out the
    // whole frames; a connection that the peer ended is dropped.
    void ReadFrames(TConnection* c);
    void Answer(TConnection* c, quint32 Code);
    void IdleTimeout(TConnection* c);
    void Refuse(TConnection* c, const QString& Why);
    void Drop(TConnection* c);

    QString fFolder;
    int fLockFd = -1;
    TSocketFd fListen;
    QSocketNotifier* fListener = nullptr;
    QList<TConnection*> fConnections;
};
