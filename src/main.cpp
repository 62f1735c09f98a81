#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    // The unit initialisations, in their fixed order.
    TUnitSequence units;
    units.Add(QStringLiteral("FTLanguage"), [] { FTLanguage(); });
    units.Add(QStringLiteral("Logger"), [] { Logger(); });

    TProgramBlock program(app, app.arguments().mid(1));
    return program.Run(units, [&app](TProgramBlock&) {
        std::fprintf(stderr,
                     "Quillet is running. The phrase manager window is not part of this build yet;"
                     " end this instance with \"quillet -shutdown\".\n");
        return app.exec();
    });
}
