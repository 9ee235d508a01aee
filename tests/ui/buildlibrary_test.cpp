#include "appshell.h"
#include "assetimageprovider.h"
#include "buildlibrarymodel.h"
#include "eventwaits.h"
#include "core/data/roster.h"
#include "core/palette.h"
#include "equipment/pickers/imagemaps.h"
#include "equipment/pictures/pictures.h"
#include "httpfixture.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <climits>
#include <memory>

namespace {
QByteArray buildItem(int id, const QByteArray &character)
{
    const QByteArray record = "{\\\"character\\\":\\\"" + character
        + "\\\",\\\"Constellation\\\":0,\\\"weapon\\\":\\\"homa\\\",\\\"weaponref\\\":1,"
          "\\\"artifactAselect\\\":\\\"witch\\\",\\\"artifactBselect\\\":\\\"witch\\\"}";
    return "{\"id\":" + QByteArray::number(id) + ",\"attributes\":{\"character\":\"" + character + "\",\"buildinfo\":\""
        + record + "\"}}";
}

// A server of `count` pages whose page n holds builds n*100 and n*100+1;
// the "delay" list slows chosen pages down.
struct LibraryServer {
    HttpFixture server;
    QNetworkAccessManager network;
    int count = 3;
    QHash<int, int> delayOfPage;

    bool start(QmlHarness &h)
    {
        if (!listen())
            return false;
        // The version check goes to the fixture too, never outside.
        h.page->start(&network, nullptr, {server.baseUrl().toString(), QStringLiteral("2.1")});
        h.page->setRestConfig({server.baseUrl().toString(), QStringLiteral("https://site.example"), {}});
        return true;
    }
    // The harness's page, once loaded, talks to this server and to nothing else.
    bool serve(QmlHarness &h)
    {
        if (!listen())
            return false;
        h.network = &network;
        h.versionCheck = {server.baseUrl().toString(), QStringLiteral("2.1")};
        h.page->setRestConfig({server.baseUrl().toString(), QStringLiteral("https://site.example"), {}});
        return true;
    }
    bool listen()
    {
        server.setResponder([this](const HttpFixture::Request &req) {
            const QUrlQuery q(req.url);
            const int page = q.queryItemValue(QStringLiteral("pagination[page]"), QUrl::FullyDecoded).toInt();
            const QByteArray items = buildItem(page * 100, "hutao") + "," + buildItem(page * 100 + 1, "paimon");
            HttpFixture::Reply r{200, "{\"data\":[" + items + "],\"meta\":{\"pagination\":{\"pageCount\":"
                                          + QByteArray::number(count) + "}}}"};
            r.delayMs = delayOfPage.value(page, 0);
            return r;
        });
        return server.start();
    }
    QList<QString> listRequests() const
    {
        QList<QString> out;
        for (const auto &r : server.requests())
            if (r.url.path() == QLatin1String("/api/dbuilds"))
                out.append(r.url.toString(QUrl::FullyDecoded));
        return out;
    }
    int requestsFor(bool verified) const
    {
        int n = 0;
        for (const QString &r : listRequests())
            n += r.contains(QLatin1String("filters[verified]")) == verified;
        return n;
    }
};

// The pages asked for, in order, in the requests for one list.
QList<int> pagesAsked(const HttpFixture &server, bool verified)
{
    QList<int> pages;
    for (const auto &r : server.requests()) {
        if (r.url.path() != QLatin1String("/api/dbuilds"))
            continue;
        int page = 0;
        bool verifiedList = false;
        for (const auto &[key, value] : QUrlQuery(r.url).queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("pagination[page]"))
                page = value.toInt();
            verifiedList |= key.startsWith(QLatin1String("filters[verified]"));
        }
        if (verifiedList == verified)
            pages.append(page);
    }
    return pages;
}

// Scrolls the flickable the item lies in until the item stands inside it.
void bringIntoView(QQuickItem *item)
{
    QQuickItem *view = item->parentItem();
    while (view && !view->inherits("QQuickFlickable"))
        view = view->parentItem();
    if (!view)
        return;
    const double top = item->mapToItem(view, QPointF(0, 0)).y();
    const double contentY = view->property("contentY").toDouble();
    if (top < 0 || top + item->height() > view->height())
        view->setProperty("contentY", contentY + top - (view->height() - item->height()) / 2);
}

QString label(const QVariantMap &paging) { return paging.value(QStringLiteral("label")).toString(); }

// A build card made alone on the harness's window from the given properties.
std::unique_ptr<QObject> makeBuildCard(QmlHarness &h, const QByteArray &properties, QQmlComponent &component,
                                       const QVariantMap &initial = {})
{
    component.setData("import Lumivane\nBuildCard { " + properties + " }", QUrl());
    QVariantMap all = initial;
    all.insert(QStringLiteral("parent"), QVariant::fromValue(h.window()->contentItem()));
    return std::unique_ptr<QObject>(component.createWithInitialProperties(all));
}

} // namespace

class BuildLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void pagesThroughOneListOnly()
    {
        QmlHarness h;
        LibraryServer s;
        QVERIFY(s.start(h));
        BuildLibraryModel library;
        QCOMPARE(label(library.allPaging()), QStringLiteral("1/1"));
        QVERIFY(library.allLoading() && library.verifiedLoading());
        library.start();
        QTRY_VERIFY(!library.allLoading() && !library.verifiedLoading());
        QCOMPARE(label(library.allPaging()), QStringLiteral("1/3"));
        QVERIFY(!library.allPaging().value(QStringLiteral("previousEnabled")).toBool());
        QVERIFY(library.allPaging().value(QStringLiteral("nextEnabled")).toBool());
        // The build naming no roster character takes no room.
        auto *cards = qobject_cast<KeyedListModel *>(library.allCards());
        QCOMPARE(cards->count(), 1);
        QCOMPARE(cards->get(0, QStringLiteral("buildId")).toString(), QStringLiteral("100"));

        const int verifiedBefore = s.requestsFor(true);
        library.nextPage(false);
        QVERIFY(library.allLoading());
        QTRY_VERIFY(!library.allLoading());
        QCOMPARE(label(library.allPaging()), QStringLiteral("2/3"));
        QCOMPARE(cards->get(0, QStringLiteral("buildId")).toString(), QStringLiteral("200"));
        library.nextPage(false);
        QTRY_COMPARE(label(library.allPaging()), QStringLiteral("3/3"));
        QVERIFY(!library.allPaging().value(QStringLiteral("nextEnabled")).toBool());
        QCOMPARE(s.requestsFor(true), verifiedBefore); // the other list sent nothing
        QCOMPARE(label(library.verifiedPaging()), QStringLiteral("1/3"));
    }

    void onlyTheLatestReplyIsShown()
    {
        QmlHarness h;
        LibraryServer s;
        QVERIFY(s.start(h));
        BuildLibraryModel library;
        library.start();
        QTRY_VERIFY(!library.allLoading());
        s.delayOfPage.insert(2, 400); // page 2 answers after page 3
        // Each reply the page receives, by the page it holds.
        QList<int> received;
        QObject::connect(&s.network, &QNetworkAccessManager::finished, &s.network, [&](QNetworkReply *reply) {
            received.append(QUrlQuery(reply->url()).queryItemValue(QStringLiteral("pagination[page]")).toInt());
        });
        library.nextPage(false);
        library.nextPage(false);
        QTRY_VERIFY(!library.allLoading());
        auto *cards = qobject_cast<KeyedListModel *>(library.allCards());
        QCOMPARE(cards->get(0, QStringLiteral("buildId")).toString(), QStringLiteral("300"));
        // Page 2's late reply has come and been dealt with.
        QVERIFY(QTest::qWaitFor([&] { return received.contains(2); }, 30000));
        QVERIFY(settle());
        QCOMPARE(cards->get(0, QStringLiteral("buildId")).toString(), QStringLiteral("300"));
        QCOMPARE(label(library.allPaging()), QStringLiteral("3/3"));
    }

    void filterAsksBothListsAgainKeepingPages()
    {
        QmlHarness h;
        LibraryServer s;
        QVERIFY(s.start(h));
        BuildLibraryModel library;
        library.start();
        QTRY_VERIFY(!library.allLoading() && !library.verifiedLoading());
        library.nextPage(false);
        QTRY_VERIFY(!library.allLoading());
        const int before = s.listRequests().size();
        library.chooseFilter(QStringLiteral("hutao"));
        library.chooseFilter(QStringLiteral("hutao")); // the same item asks again
        QTRY_COMPARE(s.listRequests().size(), before + 4);
        const QString last = s.listRequests().last();
        QVERIFY2(last.contains(QLatin1String("pagination[page]=2")) && last.endsWith(QLatin1String("filters[character][$eq]=hutao")),
                 qPrintable(last));
        QCOMPARE(library.filterIndex(), 6); // "ALL", then the roster: hutao is sixth
        QCOMPARE(library.filterItems().size(), 19);
    }

    // A shared build's splash names the character by its initials, in the
    // free band under the number: clear of every box of the card, in either
    // form and every language.
    void splashInitialsStayClearOfTheBoxes_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::newRow("all builds") << false;
        QTest::newRow("verified") << true;
    }
    void splashInitialsStayClearOfTheBoxes()
    {
        QFETCH(bool, verified);
        QmlHarness h;
        QVERIFY(h.load(false));
        QQmlComponent component(h.engine.get());
        const auto made = makeBuildCard(h,
                                        "consText: \"C6\"; numberText: \"#12\"; refinementText: \"R5\";"
                                        " accentColor: \"#3F51B5\"; title: \"Title\"; info: \"Info\"",
                                        component, {{QStringLiteral("verifiedForm"), verified}});
        auto *card = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(card, qPrintable(component.errorString()));
        NEED(splash, card, QStringLiteral("buildCardSplash"));
        const QString prefix = QStringLiteral("image://assets/");
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("ja")}) {
            h.page->drawerTap(QStringLiteral("lang:") + lang);
            for (const QStringView character : {u"ayaka", u"tartaglia", u"diy"}) {
                const RosterEntry *entry = rosterEntry(character);
                QVERIFY(entry);
                card->setProperty("splashImage", entry->splashimage.toString());
                const QString where = lang + u' ' + character.toString();
                QTRY_VERIFY2(splash->property("source").toString().contains(u'?' + h.shell->locale() + QStringLiteral("&band=")),
                             qPrintable(where));
                const QString source = splash->property("source").toString();
                const std::optional<PictureDesign> design = pictureForRequest(parsePictureId(source.mid(prefix.size())), pictureFor);
                QVERIFY2(design && design->kind == PictureKind::CharacterSplash && design->initialsBand, qPrintable(source));
                QCOMPARE(splash->property("sourceSize").toSizeF(), splash->size());
                const QRectF letters = splash->mapRectToScene(initialsBox(*design, splash->size()));
                QVERIFY2(!letters.isEmpty(), qPrintable(where));
                QVERIFY2(splash->mapRectToScene(splash->boundingRect()).contains(letters), qPrintable(where));
                for (const char *name : {"buildCardFiguresShade", "buildCardCons", "buildCardNumber", "buildCardWeapon",
                                         "buildCardRefinement", "buildCardSet0", "buildCardSet1"}) {
                    NEED(box, card, QString::fromLatin1(name));
                    // Edges may touch: the band starts where the number ends.
                    const QRectF taken = box->mapRectToScene(box->boundingRect()).adjusted(0.5, 0.5, -0.5, -0.5);
                    QVERIFY2(!letters.intersects(taken), qPrintable(where + u' ' + QString::fromLatin1(name)));
                }
            }
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The constellation (50 px bold) reads at 3:1 or better and the build's
    // number (10 px) at 4.5:1 on every character's splash, in either form:
    // their white against the worst pixel under each label, the splash drawn
    // as the card asks for it with the shade the card lays over it there
    // (LUMIVANE_PRINT_CONTRAST=1 prints every figure).
    void figuresReadOnEverySplash_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::newRow("all builds") << false;
        QTest::newRow("verified") << true;
    }
    void figuresReadOnEverySplash()
    {
        QFETCH(bool, verified);
        QmlHarness h;
        QVERIFY(h.load(false));
        QQmlComponent component(h.engine.get());
        const auto made = makeBuildCard(h,
                                        "consText: \"C6\"; numberText: \"#104857\"; refinementText: \"R1\";"
                                        " accentColor: \"#009688\"",
                                        component, {{QStringLiteral("verifiedForm"), verified}});
        auto *card = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(card, qPrintable(component.errorString()));
        NEED(splash, card, QStringLiteral("buildCardSplash"));
        NEED(shade, card, QStringLiteral("buildCardFiguresShade"));
        QVERIFY(splash);
        const QString prefix = QStringLiteral("image://assets/");
        AssetImageProvider provider(pictureFor);
        const std::pair<const char *, double> figures[] = {{"buildCardCons", 3.0}, {"buildCardNumber", 4.5}};
        QStringList unreadable;
        for (const RosterEntry &entry : CharacterRoster) {
            card->setProperty("splashImage", entry.splashimage.toString());
            QTRY_VERIFY(splash->property("source").toString().startsWith(prefix + entry.splashimage.toString() + u'?'));
            const QString source = splash->property("source").toString().mid(prefix.size());
            QImage seen = provider.render(source, splash->size().toSize()).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(seen.size(), splash->size().toSize());
            // The shade over the splash, blended as the renderer blends it.
            if (shade && shade->isVisible()) {
                QColor fill = shade->property("color").value<QColor>();
                fill.setAlphaF(fill.alphaF() * shade->opacity());
                QPainter p(&seen);
                p.fillRect(shade->mapRectToItem(splash, QRectF(0, 0, shade->width(), shade->height())), fill);
            }
            for (const auto &[name, least] : figures) {
                NEED(label, card, QString::fromLatin1(name));
                QVERIFY2(label->property("color").value<QColor>() == QColor(Qt::white), name);
                const QRect box = label->mapRectToItem(splash, QRectF(0, 0, label->width(), label->height()))
                                      .toAlignedRect()
                                      .intersected(seen.rect());
                QVERIFY2(box.width() > 10 && box.height() > 10, name);
                double worst = 21;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        worst = std::min(worst, contrastRatio(QStringLiteral("#ffffff"), QColor(seen.pixel(x, y)).name()));
                const QString figure = QStringLiteral("%1 on %2: %3:1")
                                           .arg(QString::fromLatin1(name), entry.key.toString())
                                           .arg(worst, 0, 'f', 2);
                if (qEnvironmentVariableIsSet("LUMIVANE_PRINT_CONTRAST"))
                    qInfo().noquote() << figure;
                if (worst < least)
                    unreadable.append(figure);
            }
        }
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The refinement label lies over the weapon's lower corner: nothing the
    // weapon picture writes may lie under it, whatever the weapon's name.
    void refinementLabelCoversNoWeaponName()
    {
        QmlHarness h;
        QVERIFY(h.load(false));
        QQmlComponent component(h.engine.get());
        const auto made = makeBuildCard(
            h, "consText: \"C0\"; numberText: \"#1\"; refinementText: \"R5\"; accentColor: \"#795548\"", component);
        auto *card = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(card, qPrintable(component.errorString()));
        NEED(picture, card, QStringLiteral("buildCardWeaponPicture"));
        NEED(refinement, card, QStringLiteral("buildCardRefinement"));
        const QRectF label = refinement->mapRectToScene(QRectF(0, 0, refinement->width(), refinement->height()));
        const QString prefix = QStringLiteral("image://assets/");
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("ja")}) {
            h.page->drawerTap(QStringLiteral("lang:") + lang);
            for (const QStringView weapon : {u"aqua", u"engulfinglightning", u"redhorn", u"sword"}) {
                const std::optional<QString> image = weaponImage(weapon);
                QVERIFY2(image, qPrintable(weapon.toString()));
                card->setProperty("weaponImage", *image);
                const QString where = lang + u' ' + weapon.toString();
                QTRY_VERIFY2(picture->property("source").toString().contains(u'?' + h.shell->locale()), qPrintable(where));
                const QString source = picture->property("source").toString();
                const std::optional<PictureDesign> design = pictureForRequest(parsePictureId(source.mid(prefix.size())), pictureFor);
                QVERIFY2(design && design->kind == PictureKind::Weapon, qPrintable(source));
                const QRectF caption = captionBox(*design, picture->size());
                QVERIFY2(caption.isEmpty() || !picture->mapRectToScene(caption).intersects(label), qPrintable(where));
            }
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The paging rows tapped as a player taps them: next shows the next page
    // and previous the one before, each list asking for its own page only;
    // at either end that arrow is off, and a tap on it changes nothing.
    void pagingRowsStepBothWays_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("verified");
        // The last tap asks for a page: its request, which must come, comes
        // after any a tap at an end would have sent.
        const QStringList taps{"previous", "next", "next", "next", "previous", "previous", "previous", "next"};
        const QList<int> pages{1, 2, 3, 3, 2, 1, 1, 2};
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QList<int>>("pages"); // shown after each tap
        QTest::newRow("all builds") << "allPaging" << "verifiedPaging" << false << taps << pages;
        QTest::newRow("verified builds") << "verifiedPaging" << "allPaging" << true << taps << pages;
    }
    void pagingRowsStepBothWays()
    {
        QFETCH(QString, row);
        QFETCH(QString, other);
        QFETCH(bool, verified);
        QFETCH(QStringList, taps);
        QFETCH(QList<int>, pages);
        QmlHarness h;
        LibraryServer s;
        QVERIFY(s.serve(h));
        QVERIFY(h.load(false));
        QVERIFY(showPage(h));
        h.page->drawerTap(QStringLiteral("page:RevudAvidPage"));
        QVERIFY(need<QObject>(h, QStringLiteral("revudAvidPage")));
        NEED_AS(QObject, pageStack, h, QStringLiteral("pageStack"));
        QTRY_VERIFY(!pageStack->property("busy").toBool());
        QTRY_COMPARE(textOf(h, row + QStringLiteral(":label")), QStringLiteral("1/3"));
        QTRY_COMPARE(textOf(h, other + QStringLiteral(":label")), QStringLiteral("1/3"));
        // Each list's first page has come (the labels count its pages).
        QList<int> asked = pagesAsked(s.server, verified);
        const QList<int> otherAsked = pagesAsked(s.server, !verified);
        QCOMPARE(asked, QList<int>{1});
        QCOMPARE(otherAsked, QList<int>{1});
        NEED(builds, h, row.left(row.indexOf(QLatin1String("Paging"))) + QStringLiteral("Builds"));
        QVERIFY(!pages.isEmpty() && pages.value(pages.size() - 2) != pages.last()); // the last tap asks
        for (int i = 0; i < taps.size(); ++i) {
            NEED(arrow, h, row + u':' + taps[i]);
            bringIntoView(arrow);
            const bool atEnd = taps[i] == QLatin1String("previous") ? pages.value(i - 1, 1) == 1
                                                                    : pages.value(i - 1, 1) == 3;
            const QString where = QStringLiteral("tap %1 (%2)").arg(i + 1).arg(taps[i]);
            QVERIFY2(arrow->isEnabled() == !atEnd, qPrintable(where));
            clickCentre(h, arrow);
            const QString shown = QStringLiteral("%1/3").arg(pages[i]);
            QTRY_VERIFY2(textOf(h, row + QStringLiteral(":label")) == shown,
                         qPrintable(where + u' ' + textOf(h, row + QStringLiteral(":label"))));
            // One request for the page shown; none for a tap at an end, seen
            // once the next tap's request has come.
            if (atEnd)
                continue;
            asked.append(pages[i]);
            QVERIFY2(QTest::qWaitFor([&] { return pagesAsked(s.server, verified).size() >= asked.size(); }, 30000),
                     qPrintable(where));
            QVERIFY2(pagesAsked(s.server, verified) == asked, qPrintable(where));
            // Its reply shown, the label still names the page.
            QTRY_VERIFY2(!builds->property("loading").toBool(), qPrintable(where));
            QVERIFY2(textOf(h, row + QStringLiteral(":label")) == shown, qPrintable(where));
        }
        QCOMPARE(pagesAsked(s.server, !verified), otherAsked);
        QCOMPARE(textOf(h, other + QStringLiteral(":label")), QStringLiteral("1/3"));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A card as a player sees it, in either form, with an official record and
    // without: the accent fill behind the figures, the weapon box with the
    // refinement over its corner and the two set boxes at their places, each
    // with its own set; in the verified form the title bar and the
    // description box, the badge, and the gear of an official build only;
    // the two buttons, full width on the accent colour, each tap handing on
    // its own build. The card's box holds all of it, the marks included.
    void cardAsDrawn_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("official");
        QTest::newRow("all builds") << false << false;
        QTest::newRow("all builds, an official record") << false << true;
        QTest::newRow("verified") << true << false;
        QTest::newRow("verified, official") << true << true;
    }
    void cardAsDrawn()
    {
        QFETCH(bool, verified);
        QFETCH(bool, official);
        QmlHarness h;
        QVERIFY(h.load(false));
        QVERIFY(resizePage(h, 412, 915));
        const QColor accent(QStringLiteral("#8E24AA"));
        const std::optional<QString> weapon = weaponImage(u"homa"), setA = artifactSetImage(u"witch"),
                                     setB = artifactSetImage(u"blizzard");
        QVERIFY(weapon && setA && setB && *setA != *setB);
        QQmlComponent component(h.engine.get());
        const auto made = makeBuildCard(h,
                                        "x: 20; y: 30; buildId: \"58\"; consText: \"C3\"; numberText: \"#58\";"
                                        " refinementText: \"R4\"; accentColor: \"#8E24AA\"; title: \"A title\";"
                                        " info: \"Some words about the build\"; buildinfo: \"{\\\"character\\\":\\\"hutao\\\"}\"",
                                        component,
                                        {{QStringLiteral("verifiedForm"), verified}, {QStringLiteral("official"), official},
                                         {QStringLiteral("weaponImage"), *weapon}, {QStringLiteral("setAImage"), *setA},
                                         {QStringLiteral("setBImage"), *setB}});
        auto *card = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(card, qPrintable(component.errorString()));
        const auto part = [&](const char *name) { return itemIn(card, QString::fromLatin1(name)); };
        const auto shown = [&](const char *name) {
            QQuickItem *i = part(name);
            return i && i->isVisible() && i->width() > 0 && i->height() > 0;
        };
        NEED(frameBox, card, QStringLiteral("buildCardFrame"));
        NEED(weaponBox, card, QStringLiteral("buildCardWeapon"));
        NEED(openLink, card, QStringLiteral("buildCardOpenLink"));
        NEED(copyPanel, card, QStringLiteral("buildCardCopyPanel"));
        // The frame's shadow is an effect layer, which the software renderer
        // of these tests leaves out with all it holds: drawn plain instead.
        frameBox->property("layer").value<QObject *>()->setProperty("enabled", false);
        for (const char *name : {"buildCardWeaponPicture", "buildCardSet0", "buildCardSet1"}) {
            NEED(box, card, QString::fromLatin1(name));
            QQuickItem *image = box->inherits("QQuickImage") ? box : box->childItems().value(0);
            QTRY_VERIFY2(image && image->property("status").toInt() == 1, name); // Image.Ready
        }
        QVERIFY(waitForFrame(h)); // the pictures drawn
        const QImage frame = h.window()->grabWindow();
        const QRectF f = shownRect(frameBox);

        // The frame: 300 wide, the accent behind a card without a splash.
        QCOMPARE(f.width(), 300.0);
        QVERIFY2(frame.pixelColor((f.topRight() + QPointF(-20, 100)).toPoint()) == accent,
                 qPrintable(frame.pixelColor((f.topRight() + QPointF(-20, 100)).toPoint()).name()));
        // The figures, white; the constellation above the number.
        NEED(cons, card, QStringLiteral("buildCardCons"));
        NEED(number, card, QStringLiteral("buildCardNumber"));
        QCOMPARE(cons->property("text").toString(), QStringLiteral("C3"));
        QCOMPARE(number->property("text").toString(), QStringLiteral("#58"));
        QVERIFY(inkRect(number).top() >= inkRect(cons).bottom() - 1);
        QVERIFY(showsColour(frame, inkRect(cons), Qt::white, 0));
        QVERIFY(showsColour(frame, inkRect(number), Qt::white, 40)); // thin at 10 px
        QCOMPARE(cons->property("font").value<QFont>().pixelSize(), 50);
        QCOMPARE(number->property("font").value<QFont>().pixelSize(), 10);

        // The equipment group: the weapon box, the refinement over its
        // lower corner, set A reaching 40 above it and set B 70 down.
        const QRectF w = shownRect(weaponBox);
        QCOMPARE(w.size(), QSizeF(170, 170));
        QCOMPARE(w.left(), f.left() + 8);
        NEED(refinement, card, QStringLiteral("buildCardRefinement"));
        QCOMPARE(refinement->property("text").toString(), QStringLiteral("R4"));
        QCOMPARE(shownRect(refinement).topLeft() - w.topLeft(), QPointF(110, 120));
        // Its accent ink, read inside the box's rounded corners (where the
        // frame's accent shows through).
        QVERIFY(showsColour(frame, inkRect(refinement) & w.adjusted(10, 10, -10, -10), accent, 2));
        const std::pair<const char *, QPointF> sets[] = {{"buildCardSet0", {180, -40}}, {"buildCardSet1", {180, 70}}};
        for (const auto &[name, offset] : sets) {
            NEED(box, card, QString::fromLatin1(name));
            QCOMPARE(shownRect(box).topLeft() - w.topLeft(), offset);
            QCOMPARE(shownRect(box).size(), QSizeF(100, 100));
        }
        const auto setShown = [&](const char *name) {
            QQuickItem *box = need(card, QString::fromLatin1(name));
            QQuickItem *picture = box ? box->childItems().value(0) : nullptr;
            return picture ? picture->property("source").toString() : QStringLiteral("<no picture in %1>").arg(QLatin1String(name));
        };
        QVERIFY2(setShown("buildCardSet0").contains(*setA), qPrintable(setShown("buildCardSet0")));
        QVERIFY2(setShown("buildCardSet1").contains(*setB), qPrintable(setShown("buildCardSet1")));
        NEED(weaponPicture, card, QStringLiteral("buildCardWeaponPicture"));
        QVERIFY(weaponPicture->property("source").toString().contains(*weapon));

        // The verified form's title bar and description box, then the buttons.
        QCOMPARE(shown("buildCardTitleBar"), verified);
        QCOMPARE(shown("buildCardInfoBox"), verified);
        const QRectF link = shownRect(openLink), copy = shownRect(copyPanel);
        double above = w.bottom();
        if (verified) {
            NEED(titleBar, card, QStringLiteral("buildCardTitleBar"));
            NEED(infoBox, card, QStringLiteral("buildCardInfoBox"));
            const QRectF bar = shownRect(titleBar), box = shownRect(infoBox);
            QCOMPARE(bar.top() - w.bottom(), 25.0);
            QCOMPARE(bar.height(), 20.0);
            QCOMPARE(box.top(), bar.bottom());
            QCOMPARE(box.height(), 100.0);
            QCOMPARE(bar.width(), f.width() - 16);
            QCOMPARE(box.width(), f.width() - 16);
            NEED(title, card, QStringLiteral("buildCardTitle"));
            QCOMPARE(title->property("text").toString(), QStringLiteral("A title"));
            // Its white ink, centred in the bar.
            int left = INT_MAX, right = -1;
            for (int y = int(bar.top()); y < int(bar.bottom()); ++y)
                for (int x = int(bar.left()); x < int(bar.right()); ++x)
                    if (frame.pixelColor(x, y).lightness() > 215) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            QVERIFY2(right > left + 20 && std::abs((left + right + 1) / 2.0 - bar.center().x()) <= 2,
                     qPrintable(QStringLiteral("ink %1..%2 in a bar %3..%4").arg(left).arg(right).arg(bar.left()).arg(bar.right())));
            QCOMPARE(frame.pixelColor((bar.bottomLeft() + QPointF(1, -2)).toPoint()), accent); // square below
            NEED(info, card, QStringLiteral("buildCardInfo"));
            QCOMPARE(info->property("text").toString(), QStringLiteral("Some words about the build"));
            QVERIFY(box.contains(inkRect(info)));
            // Square on top, rounded below: its corners there show the accent.
            QCOMPARE(frame.pixelColor((box.topLeft() + QPointF(1, 1)).toPoint()), QColor(Qt::white));
            QCOMPARE(frame.pixelColor((box.bottomLeft() + QPointF(1, -1)).toPoint()), accent);
            above = box.bottom() + 10;
        } else {
            above += 20;
        }
        QCOMPARE(link.top(), above);
        QCOMPARE(copy.top(), link.bottom() + 10);
        for (const auto &[button, text] : {std::pair(openLink, QStringLiteral("Open Link")), std::pair(copyPanel, QStringLiteral("Copy Panel"))}) {
            const QRectF b = shownRect(button);
            QCOMPARE(b.left(), f.left() + 8);
            QCOMPARE(b.width(), f.width() - 16);
            QCOMPARE(b.height(), 36.0);
            QCOMPARE(frame.pixelColor((b.topLeft() + QPointF(6, b.height() / 2)).toPoint()), accent);
            QCOMPARE(button->property("text").toString(), text);
            QVERIFY2(showsColour(frame, b.adjusted(20, 4, -20, -4), Qt::white, 8), qPrintable(text));
        }

        // The marks: over the frame's top and right edges, the gear below.
        QCOMPARE(shown("buildCardVerified"), verified);
        QCOMPARE(shown("buildCardOfficial"), verified && official);
        QRectF drawn = f;
        const std::tuple<const char *, QPointF, QColor> marks[] = {{"buildCardVerified", {235, -15}, QColor(0xFF, 0xC1, 0x07)},
                                                                  {"buildCardOfficial", {235, 65}, QColor(0xFF, 0x8A, 0x65)}};
        for (const auto &[name, offset, colour] : marks) {
            NEED(mark, card, QString::fromLatin1(name));
            const QRectF m = shownRect(mark);
            const bool on = shown(name);
            if (on) {
                QCOMPARE(m.topLeft() - f.topLeft(), offset);
                QCOMPARE(m.size(), QSizeF(80, 80));
                drawn |= m;
            }
            QVERIFY2(showsColour(frame, QRectF(f.topLeft() + offset, QSizeF(80, 80)), colour, 2) == on, name);
        }
        // The card's box holds what it draws, with the frame's shadow margin.
        const QRectF box = shownRect(card);
        QVERIFY2(box.contains(drawn) && box.right() - drawn.right() <= 8 && box.bottom() - drawn.bottom() == 4
                     && drawn.top() - box.top() <= 4 && drawn.left() - box.left() == 4,
                 qPrintable(QStringLiteral("card %1,%2 %3x%4 around %5,%6 %7x%8").arg(box.x()).arg(box.y()).arg(box.width())
                                .arg(box.height()).arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));

        // A real tap on each button hands on this card's build.
        QSignalSpy opened(card, SIGNAL(openLink(QString)));
        QSignalSpy copied(card, SIGNAL(copyPanel(QString)));
        clickCentre(h, openLink);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("58"));
        QCOMPARE(copied.size(), 0);
        clickCentre(h, copyPanel);
        QTRY_COMPARE(copied.size(), 1);
        QCOMPARE(copied.at(0).at(0).toString(), QStringLiteral("{\"character\":\"hutao\"}"));
        QCOMPARE(opened.size(), 1);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void cardButtons()
    {
        QmlHarness h;
        BuildLibraryModel library;
        h.page->setRestConfig({{}, QStringLiteral("https://site.example"), {}});
        library.openBuildLink(QStringLiteral("42"));
        QCOMPARE(h.urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://site.example/build.html?id=42"))});
        QVERIFY(!h.page->snackVisible());
        // An address the opener cannot take opens nothing.
        h.page->setRestConfig({{}, QStringLiteral("javascript:alert(1)//"), {}});
        library.openBuildLink(QStringLiteral("1"));
        QCOMPARE(h.urls.opened.size(), 1);
    }

    // No browser can be started: the tap is answered in a red bar, in the
    // player's language, instead of nothing at all.
    void openLinkWithoutBrowserSaysSo_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en" << "This link could not be opened in a browser";
        QTest::newRow("ja") << "ja" << "このリンクをブラウザで開けませんでした";
    }
    void openLinkWithoutBrowserSaysSo()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QmlHarness h;
        h.page->drawerTap(QStringLiteral("lang:") + lang);
        h.page->setRestConfig({{}, QStringLiteral("https://site.example"), {}});
        h.urls.browser = false;
        BuildLibraryModel library;
        library.openBuildLink(QStringLiteral("7"));
        QCOMPARE(h.urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://site.example/build.html?id=7"))});
        QVERIFY(h.page->snackVisible());
        QCOMPARE(h.page->snackKind(), QStringLiteral("error"));
        QCOMPARE(h.page->snackText(), text);
    }
};

LUMIVANE_TEST(BuildLibraryTest)
#include "buildlibrary_test.moc"
