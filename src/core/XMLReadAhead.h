#pragma once
// Reading a streamed phrase document ahead of its handlers. The bytes are read, decoded
// and split into elements on a thread of its own while the handlers build from the
// elements already split on the calling thread: the two halves of a long load run side
// by side. The handlers see exactly what ParseXMLChunks gives them, in the same order,
// on the calling thread, and the parse ends, fails or stops where it would end, fail or
// stop there; only Read runs on the reading thread (it must not touch what the handlers
// touch, and its exceptions reach the caller as ParseXMLChunks passes them on).

#include "core/VekXMLParser.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Parses the document that Read gives as ParseXMLChunks does. The texts of elements
// named in DecodedElements are decoded ahead as base64 of UTF-8 as well (as
// Base64DecodeUTF8 decodes them), on the reading thread: see TakeDecodedAhead.
int ParseXMLChunksAhead(const TXMLByteSource& Read, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent,
                        const QStringList& DecodedElements = {});

// Inside a data handler of ParseXMLChunksAhead: True with the decoded text when Text is
// the text of the element being handled (not a copy of its characters elsewhere) and
// that element's text was decoded ahead. False anywhere else.
bool TakeDecodedAhead(QStringView Text, QString& Decoded);
