// Dev aid: every picture the tables name on one sheet, to look at the drawings.
//   cmake --build build --target picturesheet && build/picturesheet OUT.png [locale]
#include "assetimageprovider.h"
#include "equipment/pictures/pictures.h"

#include <QGuiApplication>
#include <QPainter>

// Draws the picture of each key in pictureKeys() into a grid, filled row by row, and saves it as
// one image; the exit code is 1 when saving fails.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/pictures.png");
    const QString locale = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("en");
    AssetImageProvider provider(pictureFor);
    const QStringList keys = pictureKeys();
    const int cell = 170, columns = 12;
    // Rounds the row count up so a part-filled last row still fits: 13 keys give (13 + 11) / 12 =
    // 2 rows, 600 pixels high.
    QImage sheet(columns * cell, int((keys.size() + columns - 1) / columns) * (cell + 130), QImage::Format_ARGB32);
    sheet.fill(QColor(0xFA, 0xFA, 0xFA));
    QPainter p(&sheet);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const bool tall = pictureFor(keys[i])->kind == PictureKind::CharacterSplash;
        // Either size leaves a 5 pixel margin inside the 170 by 300 slot.
        const QSize size = tall ? QSize(160, 290) : QSize(160, 160);
        const QImage image = provider.render(keys[i] + u'?' + locale, size);
        p.drawImage(QPoint(int(i % columns) * cell + 5, int(i / columns) * (cell + 130) + 5), image);
    }
    p.end();
    return sheet.save(out) ? 0 : 1;
}
