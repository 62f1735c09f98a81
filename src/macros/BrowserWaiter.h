#pragma once
// Opening a page and waiting until it has loaded ("{#url ... -wait}",
// "{#waitfor -webpageloaded ...}"). The user's default browser cannot tell anyone when
// a page has loaded, so these open the page in a browser that the program starts
// itself with a profile of its own: Chromium with its remote debugging protocol on
// loopback, or Firefox with its WebDriver BiDi protocol on loopback (the one named by
// $BROWSER when it is one of them, else Chromium, else Firefox). The browser stays
// open after the wait and is used again by the next one; a new tab shows each page,
// and the page's load event ends the wait. The loaded page is then the browser's
// shown tab and its window is brought to the front with the keyboard, so that what a
// phrase types next reaches the page (its autofocused field, say).
//
// With no display (DISPLAY empty) the browser runs headless.

#include <QString>
#include <QStringList>

#include <functional>

// The browser program used for waiting: chromium or firefox-esr on the path; empty
// when neither is installed.
QString FindWaiterBrowser();
// The folder of the browser's own profile (beside the program's cache).
QString WaiterBrowserProfile();
// The main process of the browser that runs on Profile, read from the lock it keeps
// there (Chromium's "SingletonLock", Firefox's "lock": a link to "host-PID" or
// "address:+PID"); 0 when none is there.
qint64 ProfileBrowserPid(const QString& Profile);

struct TPageWait {
    bool Loaded = false;
    QString Error; // why the page did not load (no browser, the address failed, the time limit)
    qint64 StartMs = -1; // the browser's start, when it was started for this wait
    qint64 LoadMs = -1;  // from the navigation to the load event
    qint64 BrowserPid = 0; // the browser's main process, as its profile names it; 0 when unknown
    bool Focused = false;  // the page's window took the keyboard after the load
};

// Opens Url in a new tab of the waiting browser (started when it does not run) and
// waits for the page's load event, at most TimeoutMs (0: no limit); then the page's
// window takes the keyboard (a window that will not is logged, and the wait counts). Wait is called
// while waiting so that the caller keeps handling its messages; Canceled ends the
// wait early.
TPageWait OpenPageAndWait(const QString& Url, qint64 TimeoutMs, const std::function<void(int)>& Wait,
                          const std::function<bool()>& Canceled);
