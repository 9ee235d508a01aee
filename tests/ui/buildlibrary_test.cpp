#include "appshell.h"
#include "assetimageprovider.h"
#include "buildlibrarymodel.h"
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
#include <QPainter>
#include <QQmlComponent>
#include <QTest>
#include <QUrlQuery>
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
        library.nextPage(false);
        library.nextPage(false);
        QTRY_VERIFY(!library.allLoading());
        auto *cards = qobject_cast<KeyedListModel *>(library.allCards());
        QCOMPARE(cards->get(0, QStringLiteral("buildId")).toString(), QStringLiteral("300"));
        QTest::qWait(600);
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
        QQuickItem *splash = itemIn(card, QStringLiteral("buildCardSplash"));
        QVERIFY(splash);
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
                    QQuickItem *box = itemIn(card, QString::fromLatin1(name));
                    QVERIFY2(box, name);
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
        QQuickItem *splash = itemIn(card, QStringLiteral("buildCardSplash"));
        QQuickItem *shade = itemIn(card, QStringLiteral("buildCardFiguresShade"));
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
                QQuickItem *label = itemIn(card, QString::fromLatin1(name));
                QVERIFY2(label && label->property("color").value<QColor>() == QColor(Qt::white), name);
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
        QQuickItem *picture = itemIn(card, QStringLiteral("buildCardWeaponPicture"));
        QQuickItem *refinement = itemIn(card, QStringLiteral("buildCardRefinement"));
        QVERIFY(picture && refinement);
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
        const QStringList taps{"previous", "next", "next", "next", "previous", "previous", "previous"};
        const QList<int> pages{1, 2, 3, 3, 2, 1, 1};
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
        QTRY_VERIFY(h.find(QStringLiteral("revudAvidPage")));
        QTRY_VERIFY(!h.find(QStringLiteral("pageStack"))->property("busy").toBool());
        QTRY_COMPARE(textOf(h, row + QStringLiteral(":label")), QStringLiteral("1/3"));
        QTRY_COMPARE(textOf(h, other + QStringLiteral(":label")), QStringLiteral("1/3"));
        QTest::qWait(50);
        QList<int> asked = pagesAsked(s.server, verified);
        const QList<int> otherAsked = pagesAsked(s.server, !verified);
        for (int i = 0; i < taps.size(); ++i) {
            auto *arrow = h.find<QQuickItem>(row + u':' + taps[i]);
            QVERIFY(arrow);
            bringIntoView(arrow);
            const bool atEnd = taps[i] == QLatin1String("previous") ? pages.value(i - 1, 1) == 1
                                                                    : pages.value(i - 1, 1) == 3;
            const QString where = QStringLiteral("tap %1 (%2)").arg(i + 1).arg(taps[i]);
            QVERIFY2(arrow->isEnabled() == !atEnd, qPrintable(where));
            clickCentre(h, arrow);
            const QString shown = QStringLiteral("%1/3").arg(pages[i]);
            QTRY_VERIFY2(textOf(h, row + QStringLiteral(":label")) == shown,
                         qPrintable(where + u' ' + textOf(h, row + QStringLiteral(":label"))));
            QTest::qWait(50);
            QVERIFY2(textOf(h, row + QStringLiteral(":label")) == shown, qPrintable(where));
            // One request for the page shown; none for a tap at an end.
            if (!atEnd)
                asked.append(pages[i]);
            QVERIFY2(pagesAsked(s.server, verified) == asked, qPrintable(where));
        }
        QCOMPARE(pagesAsked(s.server, !verified), otherAsked);
        QCOMPARE(textOf(h, other + QStringLiteral(":label")), QStringLiteral("1/3"));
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
