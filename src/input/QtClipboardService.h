#pragma once
// The clipboard service on the Qt clipboard (needs a QGuiApplication). It knows when
// another program fetched what it put there: the data it hands to Qt counts every
// request that does not come from the program itself. Whether that data is still on
// the clipboard it learns from Qt's notices of ownership and change, not by asking the
// X server, so that the paste's wait for the fetch costs the server nothing per step.

#include "platform/Desktop.h"

#include <QMetaObject>

#include <memory>

class TQtClipboardService : public IClipboardService {
public:
    TQtClipboardService();
    ~TQtClipboardService() override;

    bool SetMimeData(QMimeData* data) override;
    std::unique_ptr<QMimeData> MimeData() const override;
    bool SetSelectionData(QMimeData* data) override;
    std::unique_ptr<QMimeData> SelectionData() const override;
    int FetchCount() const override;
    void SetChangedHandler(std::function<void()> handler) override;
    bool SetMimeDataWithNotice(QMimeData* data, const QString& noticeFormat, std::function<void()> onNotice) override;
    bool SendNotice(const QString& noticeFormat) override;

private:
    std::function<void()> fChanged;
    bool put(QMimeData* data, int mode, QString noticeFormat = {}, std::function<void()> onNotice = {});
    std::unique_ptr<QMimeData> read(int mode) const;

    // The fetch counts of the data last put on the clipboard and on the selection, shared
    // with that data (which Qt owns and drops when another program takes the board);
    // empty once other contents took its place.
    std::shared_ptr<int> fFetches[2];
    bool fPutting = false; // Qt's change notice of a put of our own
    QMetaObject::Connection fConnection;
    QMetaObject::Connection fChangeConnection;
};
