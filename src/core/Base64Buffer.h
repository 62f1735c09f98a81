#pragma once
// Base64 decoding into a buffer of the calling thread, for readers that turn the bytes
// into a value of their own at once: no block is made for the bytes themselves.

#include <QByteArrayView>
#include <QStringView>

// The bytes of Text, decoded as Base64DecodeBytes decodes them. The view holds until the
// next call on the same thread.
QByteArrayView Base64DecodeToBuffer(QStringView Text);
