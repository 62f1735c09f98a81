#pragma once
// What a phrase file keeps while it talks to its remote location: the workers that
// run (each replaced by the next of its kind) and the receiver of their results.

#include "model/RemoteWorkers.h"

#include <QEventLoop>
#include <QObject>
#include <memory>

struct TRemoteState {
    // Workers deliver here; it lives on the main thread.
    QObject Receiver;
    TNetWorkerPtr HTTPThread, FTPThread, DropBoxThread, CheckThread;
    // A download is running that has not been handed back yet.
    bool Downloading = false;
    // The loop of WaitForTransfer, quit when a download is handed back.
    QEventLoop* WaitLoop = nullptr;

    ~TRemoteState()
    {
        // The workers end (aborted) before the receiver goes.
        for (auto* w : {&HTTPThread, &FTPThread, &DropBoxThread, &CheckThread})
            w->reset();
    }
};
