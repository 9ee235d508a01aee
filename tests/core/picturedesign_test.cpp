/*
 * Feeds image ids through parsePictureId and checks the request that comes back. The data function
 * supplies one row per id, and QtTest runs the check once for each row. Whatever follows the
 * question mark, the key must come back without it, and a bad or unknown option must not disturb
 * the locale read before it.
 */
#include "core/pictures/picturedesign.h"
#include "testregistry.h"

#include <QTest>

// An image id's options: the locale, "plain" and a band for the initials;
// a band that does not read, or lies outside the picture, is dropped.
class PictureDesignTest : public QObject {
    Q_OBJECT
private slots:
    void parsesImageIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<double>("top"); // -1: no band
        QTest::addColumn<double>("bottom");
        QTest::newRow("key only") << "images/ganyu.png" << "" << false << -1.0 << -1.0;
        QTest::newRow("locale") << "images/ganyu.png?ja" << "ja" << false << -1.0 << -1.0;
        QTest::newRow("plain") << "images/ganyu.png?zh_CN&plain" << "zh_CN" << true << -1.0 << -1.0;
        QTest::newRow("band") << "images/ganyu.png?en&band=0.1221,0.2808" << "en" << false << 0.1221 << 0.2808;
        // An empty locale still leaves the options after it readable, here with the band ahead of
        // plain. The band may also touch both edges of the picture, 0 and 1.
        QTest::newRow("band and plain") << "images/ganyu.png?&band=0,1&plain" << "" << true << 0.0 << 1.0;
        QTest::newRow("band upside down") << "images/ganyu.png?en&band=0.5,0.2" << "en" << false << -1.0 << -1.0;
        QTest::newRow("band past the picture") << "images/ganyu.png?en&band=0.5,1.5" << "en" << false << -1.0 << -1.0;
        QTest::newRow("band not a number") << "images/ganyu.png?en&band=nan,0.5" << "en" << false << -1.0 << -1.0;
        QTest::newRow("band to infinity") << "images/ganyu.png?en&band=0.2,inf" << "en" << false << -1.0 << -1.0;
        QTest::newRow("band of one end") << "images/ganyu.png?en&band=0.2" << "en" << false << -1.0 << -1.0;
        QTest::newRow("unknown option") << "images/ganyu.png?en&bold" << "en" << false << -1.0 << -1.0;
    }
    void parsesImageIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, locale);
        QFETCH(bool, plain);
        QFETCH(double, top);
        QFETCH(double, bottom);
        const PictureRequest request = parsePictureId(id);
        QCOMPARE(request.key, QStringLiteral("images/ganyu.png"));
        QCOMPARE(request.locale, locale);
        QCOMPARE(request.plain, plain);
        // Top is -1 when no band is expected, and a real band may start at 0, hence >= and not >.
        QCOMPARE(request.band.has_value(), top >= 0);
        if (request.band) {
            QCOMPARE(request.band->first, top);
            QCOMPARE(request.band->second, bottom);
        }
    }
};

LUMIVANE_TEST(PictureDesignTest)
#include "picturedesign_test.moc"
