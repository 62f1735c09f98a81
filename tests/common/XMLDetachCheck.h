#pragma once
// A check of the reader's giving away of elements (TXMLTag::Detach): a document read
// piece by piece with every element of one name given away, each such element read at
// once by ParseXMLDetached, must report the events that a plain read of it reports, or
// fail where the plain read fails. (A read of a given element may fail where the plain
// read does not: the program then reads the document again in order.)

#include "core/VekXMLParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>

struct TXMLDetachCheck {
    QStringList Plain, Detached;  // the events of each read
    bool PlainFailed = false;
    bool DetachedFailed = false;
    int Given = 0;  // elements given away

    // Reads Document twice, Piece bytes at a time, under the phrase documents' limits.
    TXMLDetachCheck(const QByteArray& Document, const QString& Name, qint64 Piece)
    {
        auto source = [&Document, Piece](qsizetype& At) {
            return [&Document, Piece, &At](char* Data, qint64 Max) -> qint64 {
                const qint64 n = std::min({Max, Piece, qint64(Document.size() - At)});
                std::memcpy(Data, Document.constData() + At, size_t(n));
                At += n;
                return n;
            };
        };
        auto record = [](QStringList& Events) {
            return [&Events](const QString& TagName, const QString& Text) {
                Events << QStringLiteral("/") + TagName + QStringLiteral("=") + Text;
            };
        };
        qsizetype at = 0;
        try {
            ParseXMLChunks(source(at), [this](PXMLTag Tag) { Plain << QStringLiteral("<") + Tag->Name; },
                           record(Plain), &PhraseDocumentLimits());
        } catch (const EVekXMLError&) {
            PlainFailed = true;
        }
        at = 0;
        const TXMLDataEvent detachedData = record(Detached);
        try {
            ParseXMLChunks(
                source(at),
                [&](PXMLTag Tag) {
                    Detached << QStringLiteral("<") + Tag->Name;
                    if (Tag->Name != Name)
                        return;
                    Tag->Detach = [&](TXMLDetachedElement* Element) {
                        if (!Element)
                            return;
                        ++Given;
                        bool own = true;  // the first tag event is the element's own opening
                        ParseXMLDetached(
                            *Element,
                            [&](PXMLTag Inner) {
                                if (!std::exchange(own, false))
                                    Detached << QStringLiteral("<") + Inner->Name;
                            },
                            detachedData);
                    };
                },
                detachedData, &PhraseDocumentLimits());
        } catch (const EVekXMLError&) {
            DetachedFailed = true;
        }
    }

    // Both reads succeeded with the same events, or the one with elements given away
    // failed (and where the plain read failed, it failed too).
    bool Consistent() const { return PlainFailed ? DetachedFailed : (DetachedFailed || Plain == Detached); }
};
