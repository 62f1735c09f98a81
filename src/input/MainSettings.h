#pragma once
// The main window's settings with their defaults. Setters with side effects
// (hotkey registration, messages to the hook, copies for the popups and the
// floating toolbars) are methods of TvekMWnd4 (src/input/MainWndSettings.cpp);
// everything else reads and writes the fields directly. Nothing here is stored
// between runs: every run starts from these defaults and the command line.

#include "core/StrParseU.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <iterator>

// Font of the popups. Color -1 stands for the desktop's window-text colour,
// otherwise it is 0xRRGGBB.
struct TPopupFontSpec {
    QString Name = QStringLiteral("Segoe UI");
    int Height = -12; // negative: character height in pixels (9 pt at 96 dpi)
    std::int32_t Color = -1;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;

    bool operator==(const TPopupFontSpec&) const = default;

    // The size in points (a height in pixels at 96 dpi turned round).
    int PointSize() const;
    void SetPointSize(int Points);
};

// The text form of a popup font, as config.xml keeps it: the name, "|", the size in
// points, "|" and "1" or "0" for bold, italic and underline ("Segoe UI|9|000").
QString PopupFontText(const TPopupFontSpec& Font);
// Applies such a text to Font: a text that does not split at "|" into at least three
// parts, or whose third part is shorter than three characters, changes nothing; a size
// that is no positive number keeps the size. True when the text was applied.
bool ApplyPopupFontText(TPopupFontSpec& Font, const QString& Text);

enum TTreeViewMode : std::uint8_t { tvmNormal = 0, tvmList = 1 };

// Characters allowed before an abbreviation (delimiter mode 2), decoded.
inline QString DefaultCharsBefore()
{
    static const char16_t s[] = {0, u'\n', u'\t', u'\r', u' ', u'"', u'\'', u'<',
                                 u'{', u'(', u'[', u'/', u'\\', u'-', u'_'};
    return QString(reinterpret_cast<const QChar*>(s), int(std::size(s)));
}

// Characters allowed after an abbreviation (delimiter mode 2), decoded. The
// blank stands in it twice, as it always did.
inline QString DefaultCharsAfter()
{
    static const char16_t s[] = {u'\t', u'\n', u'\r', u' ', u'"', u'\'', u'>',
                                 u'}', u']', u')', u'.', u',', u'?', u'!',
                                 u'/', u'\\', u':', u';', u'-', u'_', u' '};
    return QString(reinterpret_cast<const QChar*>(s), int(std::size(s)));
}

// The popup size that "Revert to default size" restores.
constexpr int DefaultPopupDescLength = 96;
constexpr int DefaultPopupItems = 20;
// The pause between bringing the target to the front and reading its caret.
constexpr int ChoiceMenuSettleMs = 30;

struct TMainSettings {
    // ---- Popups -------------------------------------------------------------
    TPopupFontSpec PopupFont;            // setter: SetPopupFont (the default: the desktop's menu font)
    int PopupHintLength = 1024;          // setter: SetPopupHintLength
    int PopupModifier = 4;               // TVekShiftKeys bit number, 4 = Win
    int PopupShortcutType = 2;           // 2 = numeric keypad 1-9
    int PopupSearchCount = 0;            // setter: SetPopupSearchCount
    bool PopupSearchCase = false;        // setters: SetPopupSearch...
    bool PopupSearchExtended = false;
    bool PopupSearchInline = false;
    bool PopupSearchInlineExt = true;
    bool PopupSearchRecurse = false;
    bool PopupSearchText = false;
    bool DoPopupHints = false;           // setter: SetDoPopupHints
    bool ShowPopupHints = false;         // setter: SetShowPopupHints
    bool DoFloatingHints = false;        // the info line of the floating folder toolbars
    int maxPopupDescLength = 0;          // setter: SetMaxPopupDescLength
    int MaxPopupItems = 0;               // 0 = no limit; setter: SetMaxPopupItems
    // Where the cursor popup opens: 0 automatic, 1 below the caret line, 2 above it,
    // 3 at the mouse, 4 at the fixed point.
    int PopupPositionMode = 0;
    int PopupFixedX = 0, PopupFixedY = 0;
    int maxDescLength = 0;               // description limit of new phrases
    std::uint16_t ExecKey = 0;           // setter: SetExecKey (the popup starts with Enter)
    std::uint8_t SortPopupMode = 0;
    std::uint8_t SortPopupCol = 0;
    std::uint8_t SortPopupDir = 0;
    int LastFormat = 0;                  // TPhraseViewMode
    bool DoLastUsedFormat = false;
    bool doFilterPopup = false;          // "-filterpopup"
    bool doWrap = false;
    std::int32_t NormalColor = -1;       // popup background, -1 = desktop default
    // Where popups and dialogs open when the target shows no caret (TCaretFallback);
    // the mouse position, as the macro popups always started.
    std::uint8_t CaretSearchMode = 4;

    // Process-wide copies read by floating toolbars (default size of new ones).
    int FloatCaptionLength = 96;
    int FloatRowCount = 20;

    // ---- System hotkeys (setters register and unregister) --------------------
    std::uint16_t NewPhraseHotkey = 0;
    std::uint16_t OpenSetHotkey = 0;
    std::uint16_t EnDisHotkey = 0;
    std::uint16_t TrayPopupHotkey = 0;
    std::uint16_t LastPhraseHotkey = 0;

    // ---- Global allowed and declined applications ----------------------------
    QString AllowedGlobalApps;           // lower-cased; setter: SetAllowedGlobalApps
    QString DeclinedGlobalApps;          // as given; setter: SetDeclinedGlobalApps
    TAppList GlobalAllowedAppList;       // parsed from AllowedGlobalApps
    TAppList GlobalDeclinedAppList;      // parsed from DeclinedGlobalApps

    // ---- Autotext and timing --------------------------------------------------
    QString CharsBefore = DefaultCharsBefore(); // decoded; text form via GetCharsBefore
    QString CharsAfter = DefaultCharsAfter();
    int GlobalTimingInterval = 750;      // ms
    int AcMinCount = 0;
    int AcMinLength = 0;
    bool DoRegEx = false;
    bool doAutoSkip = false;
    bool doIgnoreCaps = false;           // setter: SetDoIgnoreCaps (tells the hook)
    bool ForceFocus = false;
    int MinRefineLength = 0;
    int fMinRefineDif = 0;
    QString glbAutotextPrefix;
    int maxCharsAfterPopup = 0;
    int instantChars = 0;

    // ---- Insertion ------------------------------------------------------------
    bool doHook = true;                  // "-nohook" clears it
    bool fBlockEnter = true;
    int PopupPasteDelay = 150;           // ms
    int PasteDelay = 0;                  // ms
    int KeyDelay = 0;                    // ms
    int ClbDelay = 0;                    // ms
    int RichClbDelay = 0;                // ms
    bool doRndDelay = false;
    int KeyMode = 0;
    bool doKeyExtraInfo = true;          // on before the command line is read
    // Windows that paste with Shift+Insert from the primary selection (terminals), by
    // their window class or instance name (WM_CLASS), case-insensitively; a name also
    // stands for its "-" variants ("st" for "st-256color").
    QStringList TerminalClasses = {QStringLiteral("xterm"),          QStringLiteral("uxterm"),
                                   QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
                                   QStringLiteral("konsole"),        QStringLiteral("xfce4-terminal"),
                                   QStringLiteral("lxterminal"),     QStringLiteral("kitty"),
                                   QStringLiteral("alacritty"),      QStringLiteral("terminator"),
                                   QStringLiteral("tilix"),          QStringLiteral("urxvt"),
                                   QStringLiteral("st")};

    // ---- Clipboard and automatic lists -----------------------------------------
    // The clipboard cache and the autocorrect list are switches of the main file:
    // TvekMWnd4::DoClipCache / SetDoClipCache, DoCorrectFolder / SetDoCorrectFolder.
    bool ClipPlain = false;
    bool ClipTrim = false;
    bool WatchClipboard = false;

    // ---- Window behaviour -------------------------------------------------------
    bool doCancelOnEsc = false;
    bool doMinOnClose = false;
    bool DoBubbles = false;
    bool DoMultipleFiles = true;
    bool DoPortable = false;             // True in the portable modes
    int doUpdates = 0;                   // TUpdateCheckMode
    TTreeViewMode ViewMode = tvmNormal;
    QHash<std::uint8_t, QString> SoundFile; // by event: 0 inserted, 1 popup shown, 3 skipped

    // ---- Modes and start-up requests of the command line ------------------------
    bool doDebug = false;                // "-debug", or Shift alone held at start
    bool doHideVer = false;              // "-nobeta"
    bool doAdds = false;                 // "-textadd"
    bool doTemplates = false;            // "-alltemplates"
    bool doAllErrors = false;            // "-allerrors"
    bool doRecurseAutotext = false;      // "-recursive"
    bool doVerifyCheck = false;          // "-certcheck"
    bool doURL = false;                  // "-url"
    bool doFTP = false;                  // "-ftp"
    bool doSQL = false;                  // always True after the command line
    bool canEditDict = false;            // "-editdictionary" (CanEditDictionary)
    bool doHints = true;                 // "-nohints" clears it
    bool doSnipwright = false;           // "-snipwrightexport"
    bool doQS = false;                   // "-quicksearch" (Bloomberg, ShowPopupQuickSearch)
    bool doCanResetStats = false;        // "-resetstat"
    bool doEditHTML = true;
    bool doMixedPopup = true;
    bool fdoRegEx = false;
    bool ProxyLoaded = false;            // a "-proxy...=" switch was given
    bool doLogUpdate = false;            // "-logupdate"
    bool doAutoUpdate = false;           // "-autoupdate"
    bool PopupDragDrop = true;           // drag and drop in the popups
    bool CleanExport = false;            // "-cleanexp"
    bool FeatureMarker = true;           // "-form" clears it
    bool CaretTimer = false;             // "-drawcaret" given
    std::uint8_t CaretMarkerMode = 2;    // "-drawcaret=N"
    bool RootUserMode = false;           // "-root"
    bool ShowLogWindow = false;          // "-logwnd"
    QString OpenOnStart;
    QString ImportOnStart;
    QString AddFilePhraseOnStart;
    QString EmbFileOnStart;
    QString ExecPhraseOnStart;
    QString ALPath;                      // "-dictionary="
    QString ConfigPath;                  // "-configfile=" (config.xml stays in the configuration folder)
    QString ProtocolAct;                 // "phr://..."

    // ---- Run-time state with setters (SetLoadCount, SetSaveCount, SetBusyCount) ---
    unsigned LoadCount = 0;              // phrase files loading
    unsigned SaveCount = 0;              // phrase files saving
    unsigned BusyCount = 0;              // phrase files busy on the network
    bool fIsLoading = false;
    bool fIsSaving = false;
    int SaveProgressStep = 1;

    // ---- Other state of the shell ----------------------------------------------
    bool doHidden = false;               // hidden-options mode (ShowHidden); nothing sets it
    bool fDefLang = false;               // DefaultLanguage, passed to TranslateUI

    // Derived read-only settings.
    bool GlobalAppsEnabled() const { return !AllowedGlobalApps.isEmpty() || !DeclinedGlobalApps.isEmpty(); }
    bool Bloomberg() const { return doQS; }
    bool ShowPopupQuickSearch() const { return doQS; }
    bool CanEditDictionary() const { return canEditDict; }
    bool DefaultLanguage() const { return fDefLang; }
    bool ShowHidden() const { return doHidden; }
    // An entry of window titles only (no program name) in either list.
    bool GlobalHasOnlyTitleAppRestrictions() const
    {
        for (const TAppList* l : {&GlobalAllowedAppList, &GlobalDeclinedAppList})
            for (const TAppEntry& e : *l)
                if (e.Name.isEmpty())
                    return true;
        return false;
    }
};
