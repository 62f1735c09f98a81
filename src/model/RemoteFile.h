#pragma once
// What a phrase file keeps while it talks to its remote location: the download that
// runs (replaced by the next one), the file check, and the receiver of their results.

#include "model/RemoteWorkers.h"

#include <QObject>
#include <memory>

struct TRemoteState {
    // Workers deliver here; it lives on the main thread.
    QObject Receiver;
    // The download of the file (web, FTP or cloud folder) and the check of its location.
    TNetWorkerPtr Download, CheckThread;
    // A download is running that has not been handed back yet.
    bool Downloading = false;

    ~TRemoteState()
    {
        // The workers end (aborted) before the receiver goes.
        Download.reset();
        CheckThread.reset();
    }
};
