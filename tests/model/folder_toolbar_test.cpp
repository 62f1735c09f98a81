// The place of a new floating toolbar and the stored places in the desktop settings.

#include "core/XMLConfigFile.h"
#include "model/FolderToolbar.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(NextFreeFloatPos, PlacesBelowTheLowestOrInTheNextColumn)
{
    const QRect mon(0, 0, 1920, 1080);
    struct TCase {
        const char* Name;
        QList<QRect> Toolbars;
        QPoint Expected;
    } cases[] = {
        {"no toolbar", {}, QPoint(0, 0)},
        // Two stacked from the top: below the lower one, at its X.
        {"two stacked", {QRect(10, 0, 200, 300), QRect(40, 335, 200, 300)}, QPoint(40, 335 + 300 + 34 + 1)},
        // Within 200 pixels of the bottom: the top of the column right of the toolbars.
        {"column full", {QRect(10, 0, 200, 420), QRect(10, 455, 200, 420)}, QPoint(10 + 200 + 4 + 1, 0)},
        // A toolbar reaching the right edge opens no new column.
        {"no room right", {QRect(1700, 0, 200, 500), QRect(1700, 535, 200, 400)}, QPoint(0, 0)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(NextFreeFloatPos(c.Toolbars, mon), c.Expected) << c.Name;
    // A place that falls off the monitor becomes its corner.
    EXPECT_EQ(NextFreeFloatPos({QRect(3000, 0, 200, 100)}, mon), QPoint(0, 0));
    // The window frame's allowances come from the caller.
    EXPECT_EQ(NextFreeFloatPos({QRect(0, 0, 100, 100)}, mon, 0, 0), QPoint(0, 101));
}

TEST(ToolbarPlace, StoredReadAndRemoved)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("phrdesktop.xml"));
    const QString path = QStringLiteral("desktop/file_abc/folder_7");
    {
        TXMLConfigFile config(file, QStringLiteral("<xml>\r<desktop>\r</desktop>\r</xml>"));
        WriteToolbarPlace(config, path, {120, 340, 40, 12, true});
        config.UpdateFile();
    }
    TXMLConfigFile config(file, QStringLiteral("<xml>\r<desktop>\r</desktop>\r</xml>"));
    EXPECT_EQ(config.SelectXPath(path + QStringLiteral("/visible")), QStringLiteral("-1"));
    const TToolbarPlace p = ReadToolbarPlace(config, path, 96, 20);
    EXPECT_EQ(p.X, 120);
    EXPECT_EQ(p.Y, 340);
    EXPECT_EQ(p.W, 40);
    EXPECT_EQ(p.H, 12);
    EXPECT_TRUE(p.Visible);

    // Missing or broken values read as their defaults.
    config.WriteValue(path, QStringLiteral("x"), QStringLiteral("left"));
    config.DeleteNode(path, QStringLiteral("w"));
    config.WriteValue(path, QStringLiteral("visible"), QStringLiteral("0"));
    const TToolbarPlace q = ReadToolbarPlace(config, path, 96, 20);
    EXPECT_EQ(q.X, 0);
    EXPECT_EQ(q.W, 96);
    EXPECT_FALSE(q.Visible);
    EXPECT_FALSE(ReadToolbarPlace(config, QStringLiteral("desktop/file_abc/folder_8"), 96, 20).Visible);

    RemoveToolbarPlace(config, path);
    EXPECT_FALSE(config.PathExists(path));
    EXPECT_TRUE(config.PathExists(QStringLiteral("desktop/file_abc")));
}
