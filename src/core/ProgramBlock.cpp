#include "core/ProgramBlock.h"

#include "core/DriveInfo.h"
#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/InetU.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

const char* const TProgramBlock::ApplicationTitle = "Quillet";
const char* const TProgramBlock::LanguageFileName = "phrlang.lng";

void TUnitSequence::Add(const QString& Name, std::function<void()> Initialize, std::function<void()> Finalize)
{
    fUnits.push_back({Name, std::move(Initialize), std::move(Finalize)});
}

void TUnitSequence::InitializeAll()
{
    for (; fInitialized < fUnits.size(); ++fInitialized) {
        if (fUnits[fInitialized].Initialize)
            fUnits[fInitialized].Initialize();
    }
}

void TUnitSequence::FinalizeAll()
{
    while (fInitialized > 0) {
        --fInitialized;
        if (fUnits[fInitialized].Finalize)
            fUnits[fInitialized].Finalize();
    }
}

QStringList TUnitSequence::Names() const
{
    QStringList names;
    for (const TUnit& u : fUnits)
        names << u.Name;
    return names;
}

TProgramBlock::TProgramBlock(QCoreApplication& App, const QStringList& Params) : fApp(App), fParams(Params)
{
    for (const QString& p : fParams) {
        if (p.compare(QLatin1String("-debug"), Qt::CaseInsensitive) == 0)
            fDebug = true;
    }
}

void TProgramBlock::Report(const QString& Text)
{
    std::fprintf(stderr, "%s: %s\n", ApplicationTitle, Text.toLocal8Bit().constData());
    std::fflush(stderr);
    Logger().Add(Text, true, lmExceptions);
}

void TProgramBlock::SetInstanceHandler(std::function<void(const TInstanceMessage&)> Handler)
{
    fHandler = std::move(Handler);
}

void TProgramBlock::Route(const TInstanceMessage& Msg)
{
    Logger().Add(QStringLiteral("Second instance: ") + DescribeInstanceMessage(Msg), true, lmGeneral);
    if (fHandler) {
        fHandler(Msg);
        return;
    }
    std::fprintf(stdout, "%s: second instance: %s\n", ApplicationTitle, DescribeInstanceMessage(Msg).toUtf8().constData());
    std::fflush(stdout);
    if (Msg.Kind == TInstanceRequest::Close || (Msg.Kind == TInstanceRequest::CopyData && Msg.Code == icClose))
        fApp.quit();
}

void TProgramBlock::LoadLanguageFile(const QString& ProgramFolder)
{
    TFTLanguage& lang = FTLanguage();
    lang.SetSource(ProgramFolder + QLatin1String(LanguageFileName));
    const int index = lang.UserLanguageIndex();
    if (index >= 0)
        lang.SetCurrentLanguage(index);
    // The texts the modules keep for themselves follow the language: the buttons of
    // the message dialogs and the word before the last item of a joined list.
    TranslateDlgButtonCaptions();
    const QString andWord = lang.TranslateStr(82).trimmed();
    SetListAndWord(andWord.isEmpty() ? QStringLiteral(" and ") : u' ' + andWord + u' ');
}

int TProgramBlock::Run(TUnitSequence& Units, const std::function<int(TProgramBlock&)>& FirstInstance)
{
    int code = 1;
    Units.InitializeAll();
    try {
        TFolderSources sources = TFolderSources::FromProcess();
        sources.ProgramOnRemovableDrive = GetPathDriveKind(sources.ProgramFolder) == 2;
        SetFolders(ResolveFolderSet(sources, ResolvePortableMode(sources, fParams)));

        TSingleInstance instance(Folders().RuntimeFolder);
        fInstance = &instance;
        QString error;
        switch (instance.Acquire(&error)) {
        case TSingleInstance::TRole::Failed:
            // No instance runs that could keep the log: this start writes its own.
            if (fDebug && !LogFolder().isEmpty())
                StartDebugLog(LogFolder());
            Report(QStringLiteral("cannot create the instance lock: ") + error);
            break;
        case TSingleInstance::TRole::Second: {
            const QList<TInstanceMessage> messages = BuildForwardMessages(fParams);
            if (instance.Forward(messages, ForwardWaitMs, ForwardReplyMs, &error)
                == TSingleInstance::TForwardResult::Delivered)
                code = 0;
            else
                Report(QStringLiteral("another instance holds the lock but cannot be reached: ") + error);
            break;
        }
        case TSingleInstance::TRole::First: {
            // Only the running instance keeps a debug log.
            if (fDebug && !LogFolder().isEmpty())
                StartDebugLog(LogFolder());
            const QString title = QString::fromLatin1(ApplicationTitle);
            TFTLanguage::SetAppName(title);
            fApp.setApplicationName(title);
            if (EnvironmentHasProxy())
                ProxyMode = pmSystem;
            UpdateProxySettings();
            LoadLanguageFile(Folders().ProgramFolder);
            instance.OnMessage = [this](const TInstanceMessage& m) { Route(m); };
            instance.OnRefused = [](const QString& why) {
                Logger().Add(QStringLiteral("Second instance refused: ") + why, true, lmExceptions);
            };
            if (!instance.Listen(&error)) {
                Report(QStringLiteral("cannot listen for second starts: ") + error);
                break;
            }
            code = FirstInstance(*this);
            break;
        }
        }
        fInstance = nullptr;
    } catch (const std::exception& ex) {
        fInstance = nullptr;
        Report(QStringLiteral("Unexpected Error: ") + QString::fromUtf8(ex.what()));
        code = 1;
    }
    TFTLanguage::SetAppName(QString());
    Units.FinalizeAll();
    return code;
}
