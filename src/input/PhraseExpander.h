#pragma once
// What the phrase road needs of the macro language, which sits one floor up: the
// expansion of a phrase's {#...} commands (delivered through the road's output
// routines, see input/PhraseOutput.h, or collected), the life of one expansion and
// what the output routines count in it, the reading of a word processor phrase's
// document, the values of popup hints that ask a server, and the waits of macro
// commands that watch what the user does.
//
// src/macros implements it (macros/MainWndMacros.h) and the program installs it on the
// main window at start-up (TvekMWnd4::SetPhraseExpander). Without one the road
// inserts nothing and logs why: nothing here pretends to expand.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

struct TSimRec;

// What the output routines count during one expansion (reset at its start).
struct TDeliveryCounters {
    // Caret correction after the paste: -1 none, else characters to move left.
    std::int32_t CursorMarker = -1;
    // Characters delivered (pasted or typed).
    std::int32_t PasteCounter = 0;
    // Characters typed key by key since the start of the expansion.
    std::int32_t TypedCharCount = 0;
    // The clipboard paste saved the clipboard: restore it at the end.
    bool ClipboardSaved = false;
};

// The text of a word processor phrase's document.
struct TPhraseDocumentText {
    QString Text;  // paragraphs each followed by CR LF
    QString Html;  // the same with its formatting, as an HTML fragment
    QString Error; // why the document could not be read; empty when it was
};

class TPhraseExpander {
public:
    virtual ~TPhraseExpander() = default;

    // ---- Expansion --------------------------------------------------------------------
    // Expands the {#...} commands of Text and delivers the result: OutputMode 0 by
    // clipboard paste, 1 key by key, 255 collected into Result. Never throws.
    virtual void ParseMacros(int Depth, const QString& Text, std::uint8_t OutputMode, TSimRec* Sim,
                             const QString& ParentKeyword, bool UpperFirst, std::uint8_t PasteFlag,
                             const QString& Suffix, const QString& Prefix, bool IsHTML, QString& Result) = 0;
    // Pre-passes of formatted phrases: functions and simple phrase references only.
    virtual QString ExpandPlainText(const QString& Text) = 0;
    virtual QString ExpandRichText(const QString& RTF) = 0;
    virtual QByteArray ExpandHTMLText(const QByteArray& HTML) = 0;

    // ---- One expansion ----------------------------------------------------------------
    // Start: answers given earlier are forgotten, the counters start afresh.
    virtual void BeginExpansion() = 0;
    // End: pending typing state cleared, the clipboard restored when a paste saved it.
    virtual void EndExpansion() = 0;
    // The counters of the running expansion.
    virtual TDeliveryCounters& Counters() = 0;

    // ---- Documents and hints ------------------------------------------------------------
    // Whether Bytes are the document of a word processor phrase; when they are, Document
    // gets its text (or the reason it could not be read).
    virtual bool ReadPhraseDocument(const QByteArray& Bytes, TPhraseDocumentText& Document) = 0;
    // The work of a popup hint's command that asks a server (the directory, the web
    // services) as a job for a worker thread that takes at most LimitMs; empty, with Why,
    // when there is nothing to ask.
    using TValueJob = std::function<bool(QString& Value, QString& Error)>;
    virtual TValueJob ServiceValueJob(const QString& Keyword, const QString& Arguments, int LimitMs,
                                      QString& Why) = 0;

    // ---- What the user does (for the commands that wait for it) -------------------------
    // A key press (its hotkey word) or a mouse click (its button code).
    virtual void InputChanged(std::uint16_t Key) = 0;
    // The typing buffer of the foreground window after a typed character.
    virtual void CharsChanged(const QString& Chars) = 0;
    // Another window came to the front.
    virtual void WindowChanged(const QString& AppExe, const QString& Title) = 0;
};
