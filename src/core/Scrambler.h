#pragma once
// The string scrambler: hides stored values (file passwords, phrase texts on the
// SQL server) from a reader at a glance. This is obfuscation, not encryption:
// anyone with the key, or with enough samples, can reverse it.
//
// Scrambled form: the base64 text of the value's UTF-8 bytes XOR-ed with the key
// (at least as long as the key), the base64 length in decimal, and one character
// whose code is the number of those digits.

#include <QString>

// The one key shared by every caller; the phrase archives use it as their password.
extern const QString ScramblerKey;

// Empty when Text or Key is empty.
QString ScrambleStr(const QString& Text, const QString& Key);
// The value back; empty when Text or Key is empty. A damaged or truncated value
// raises EConvertError; nothing is read past the end of Text.
QString UnscrambleStr(const QString& Text, const QString& Key);
