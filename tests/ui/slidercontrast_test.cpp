#include "appshell.h"
#include "core/palette.h"
#include "core/theme/themetable.h"
#include "pagecontroller.h"
#include "lookups.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>
#include <memory>

namespace {
// The colour as seen over an opaque ground.
QColor over(const QColor &top, const QColor &ground)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)),
                            float(top.greenF() * a + ground.greenF() * (1 - a)),
                            float(top.blueF() * a + ground.blueF() * (1 - a)));
}

double ratio(const QColor &a, const QColor &b)
{
    return contrastRatio(a.name(QColor::HexRgb), b.name(QColor::HexRgb));
}

QColor colourOf(const QObject *item) { return item ? item->property("color").value<QColor>() : QColor(); }

// The Material handle draws a round rectangle as its first child.
QQuickItem *handleDisc(QQuickItem *slider)
{
    auto *handle = slider ? slider->property("handle").value<QQuickItem *>() : nullptr;
    return handle && !handle->childItems().isEmpty() ? handle->childItems().first() : nullptr;
}
} // namespace

// The sliders that take the theme's colour, read from the drawn items in each
// of the eighteen themes, on the translucent white card each sits on (seen
// over a white page): the handle and the active track stand out from the card
// (3:1), the inactive track is lighter than the active one yet still shows on
// the card. One page serves every theme, so each also follows a switch at once.
class SliderContrastTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QmlHarness> h;

private slots:
    void initTestCase()
    {
        h = std::make_unique<QmlHarness>();
        QVERIFY(h->load());
        QVERIFY(QTest::qWaitForWindowExposed(h->window()));
    }
    void cleanupTestCase() { h.reset(); }

    void themeSlidersStandOutOnTheirCard_data()
    {
        QTest::addColumn<int>("id");
        for (int id = 0; id < kThemeCount; ++id)
            QTest::addRow("%d %s", id, qPrintable(swatchName(*themeFor(id).primary))) << id;
    }
    void themeSlidersStandOutOnTheirCard()
    {
        QFETCH(int, id);
        h->shell->setThemeId(id);
        const struct {
            const char *slider;
            const char *card;
        } rows[] = {
            {"slider:level", "characterSliderBox"},
            {"slider:eburstlv", "characterSliderBox"},
            {"slider:weaponref", "weaponBox"},
            {"slider:gstar", "artifactBox:frame"},
            {"slider:clv", "artifactBox:frame"},
            {"slider:enemydefinput", "enemyDefencePanel:frame"},
        };
        for (const auto &row : rows) {
            const QString name = QLatin1String(row.slider);
            NEED(slider, h, name);
            NEED(active, h, name + QStringLiteral(":active"));
            NEED(track, h, name + QStringLiteral(":track"));
            NEED(card, h, QLatin1String(row.card));
            // The theme's own colour, at one of its darker shades.
            const QString drawn = colourOf(active).name(QColor::HexRgb).toUpper();
            QStringList shades;
            for (int shade = 500; shade <= 900; shade += 100)
                shades << swatchColor(*themeFor(id).primary, shade);
            QVERIFY2(shades.contains(drawn), qPrintable(name + u' ' + drawn));

            const QColor ground = over(colourOf(card), Qt::white);
            const QColor handle = over(colourOf(handleDisc(slider)), ground);
            const QColor activeTrack = over(colourOf(active), ground);
            const QColor inactiveTrack = over(colourOf(track), ground);
            const auto report = [&](const char *what, const QColor &c, const QColor &on) {
                return QStringLiteral("%1 %2: %3 on %4 is %5:1")
                    .arg(name, QLatin1String(what), c.name(), on.name())
                    .arg(ratio(c, on), 0, 'f', 2)
                    .toUtf8();
            };
            QVERIFY2(ratio(handle, ground) >= 3, report("handle", handle, ground).constData());
            QVERIFY2(ratio(activeTrack, ground) >= 3, report("active track", activeTrack, ground).constData());
            // Lighter than the active part, by a step the eye sees, and not lost on the card.
            QVERIFY2(inactiveTrack.lightnessF() > activeTrack.lightnessF() && ratio(inactiveTrack, activeTrack) >= 2,
                     report("inactive track against the active one", inactiveTrack, activeTrack).constData());
            QVERIFY2(ratio(inactiveTrack, ground) >= 1.3,
                     report("inactive track", inactiveTrack, ground).constData());
        }
        QVERIFY_NO_QML_WARNINGS(*h);
    }
};

LUMIVANE_TEST(SliderContrastTest)
#include "slidercontrast_test.moc"
