#pragma once
// The clipboard service on the Qt clipboard (needs a QGuiApplication). It knows when
// another program fetched what it put there: the data it hands to Qt counts every
// request that does not come from the program itself.

#include "platform/Desktop.h"

#include <QMetaObject>
#include <QPointer>

class TQtClipboardService : public IClipboardService {
public:
    TQtClipboardService();
    ~TQtClipboardService() override;

    bool SetMimeData(QMimeData* data) override;
    std::unique_ptr<QMimeData> MimeData() const override;
    bool SetSelectionData(QMimeData* data) override;
    std::unique_ptr<QMimeData> SelectionData() const override;
    int FetchCount() const override;
    int KnownFetchCount() const override;
    void SetChangedHandler(std::function<void()> handler) override;
    bool SetMimeDataWithNotice(QMimeData* data, const QString& noticeFormat, std::function<void()> onNotice) override;
    bool SendNotice(const QString& noticeFormat) override;

private:
    std::function<void()> fChanged;
    bool put(QMimeData* data, int mode, QString noticeFormat = {}, std::function<void()> onNotice = {});
    std::unique_ptr<QMimeData> read(int mode) const;

    // The data last put on the clipboard and on the selection (owned by Qt, which may
    // delete it once another program took its place).
    QPointer<const QMimeData> fLast[2];
    QMetaObject::Connection fConnection;
};
