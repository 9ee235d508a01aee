/*
 * Exercises the loading and saving of the widget's cookie and server region against in-memory
 * stores, along with the masked cookie field, the cookie help link and the launcher icons. A load
 * reads the cookie from the credential store, moves a leftover copy out of the plain preferences,
 * and answers through a callback. A save stores the region, then the cookie, and on iOS hands both
 * to the channel. Both answer asynchronously, so the helpers spin the event loop until the
 * callback has run. The fakes record their calls, which lets the cases check the order of steps as
 * well as the final state.
 */
#include "equipment/pictures/pictures.h"
#include "eventwaits.h"
#include "fakecredentials.h"
#include "memorypreferences.h"
#include "online/appwidget/appicon.h"
#include "online/appwidget/appwidget.h"
#include "online/appwidget/maskedtext.h"
#include "recordingchannel.h"
#include "testregistry.h"

#include <QPointer>
#include <QTest>

namespace {
// The services are plain pointers into this object, so a fixture has to outlive the work started
// on it. Members are destroyed in reverse order: context goes first, while the stores and the
// channel still exist.
struct Fixture {
    MemoryPreferences prefs;
    FakeCredentials credentials;
    RecordingChannel channel;
    QObject context;
    AppWidgetServices services(Platform platform = Platform::Linux)
    {
        return {&prefs, &credentials, &channel, platform};
    }
};

// Runs a load to its end (a load that never answers fails the test; the
// bound is for a loaded machine).
AppWidgetLoad load(Fixture &f)
{
    // Stays empty until the callback runs, which tells "no answer yet" apart from an answer whose
    // own members are empty.
    std::optional<AppWidgetLoad> out;
    fetchserverstaus(f.services(), &f.context, [&](const AppWidgetLoad &l) { out = l; });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 30000))
        QTest::qFail("the load never answered", __FILE__, __LINE__);
    // qFail records the failure but does not leave the function, so after a time-out the caller
    // goes on with an empty load.
    return out.value_or(AppWidgetLoad{});
}

// Runs a save to its end; the answer: whether the page is to close.
std::optional<bool> save(Fixture &f, Platform platform, const QString &cookie, int index)
{
    std::optional<bool> out;
    saveAppWidget(f.services(platform), cookie, index, &f.context, [&](bool close) { out = close; });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 30000))
        QTest::qFail("the save never answered", __FILE__, __LINE__);
    // Still empty after a time-out, so a comparison with either true or false fails as well.
    return out;
}

// A Qt message handler is a plain function pointer and cannot capture anything, so the collected
// lines have to live in a global.
QStringList g_console;
void keepConsole(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_console << msg;
}

// Builds one expected entry in the shape the recording channel logs, so whole call lists can be
// compared at once, order included.
QStringList call(const QString &channel, const QString &method, const QString &argument)
{
    return {channel, method, argument};
}
} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data slot runs once for every
// row, and QFETCH finds the columns by name, so the column names and the fetched variables must
// stay the same.
class AppWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void storedRegion_data()
    {
        QTest::addColumn<QVariant>("stored"); // null: nothing stored
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::newRow("3 is Euro") << QVariant(QStringLiteral("3")) << 3 << "Euro";
        QTest::newRow("0") << QVariant(QStringLiteral("0")) << 0 << "CN";
        QTest::newRow("5, the last") << QVariant(QStringLiteral("5")) << 5 << "CHT";
        QTest::newRow("6, past the end") << QVariant(QStringLiteral("6")) << 0 << "CN";
        QTest::newRow("-1") << QVariant(QStringLiteral("-1")) << 0 << "CN";
        QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << 0 << "CN";
        // The whole text has to be an integer: "3.0" is not cut down to 3 but falls back to index
        // 0, like "abc".
        QTest::newRow("3.0, not whole") << QVariant(QStringLiteral("3.0")) << 0 << "CN";
        // A QVariant around a null QString is still valid, so this row passes an empty string,
        // while the next row passes no value.
        QTest::newRow("empty") << QVariant(QString()) << 0 << "CN";
        QTest::newRow("nothing stored") << QVariant() << 0 << "CN";
    }
    void storedRegion()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, index);
        QFETCH(QString, label);
        const std::optional<QString> value = stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt;
        const int got = serverIndexFromStored(value);
        QCOMPARE(got, index);
        // The fallback to 0 matters for this lookup: an index of -1 cast to size_t would lie far
        // outside the list.
        QCOMPARE(ServerRegionList[size_t(got)].regionlabel.toString(), label);
    }

    void loadShowsStoredValues_data()
    {
        // An invalid QVariant leaves the key out of the store; a valid one holding an empty string
        // stores an empty value.
        QTest::addColumn<QVariant>("keychainCookie");
        QTest::addColumn<QVariant>("server");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<int>("index");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << "" << 0;
        QTest::newRow("both stored") << QVariant(QStringLiteral("ltoken=a; ltuid=1")) << QVariant(QStringLiteral("3"))
                                     << "ltoken=a; ltuid=1" << 3;
        QTest::newRow("bad region, cookie still loads") << QVariant(QStringLiteral("c")) << QVariant(QStringLiteral("abc"))
                                                        << "c" << 0;
        QTest::newRow("empty cookie is a cookie") << QVariant(QString()) << QVariant(QStringLiteral("5")) << "" << 5;
    }
    void loadShowsStoredValues()
    {
        QFETCH(QVariant, keychainCookie);
        QFETCH(QVariant, server);
        QFETCH(QString, cookie);
        QFETCH(int, index);
        Fixture f;
        if (keychainCookie.isValid())
            f.credentials.values.insert(kCookieKey, keychainCookie.toString());
        if (server.isValid())
            f.prefs.setValue(kServerKey, server.toString());
        const auto got = load(f);
        // With nothing stored the cookie is an empty string, not an empty optional, which is kept
        // for a load that could not read the keychain.
        QCOMPARE(got.cookie, std::optional<QString>(cookie));
        QCOMPARE(got.serverindex, std::optional<int>(index));
        // One read and no write: without a plain copy there is nothing to move.
        QCOMPARE(f.credentials.log, QStringList{QStringLiteral("read cookie")});
        QVERIFY(!f.prefs.value(kCookieKey));
    }

    // The plain copy stays until the keychain has the cookie, and goes then.
    void plainCookieMovesOnlyAfterTheKeychainWrite()
    {
        Fixture f;
        f.prefs.setValue(kCookieKey, QStringLiteral("old cookie"));
        f.prefs.setValue(kServerKey, QStringLiteral("2"));
        // Keeps the keychain write pending, so the state between the write's start and its end can
        // be looked at.
        f.credentials.holdWrites = true;
        std::optional<AppWidgetLoad> got;
        fetchserverstaus(f.services(), &f.context, [&](const AppWidgetLoad &l) { got = l; });
        // Waits until the write has been asked for; the extra parentheses keep the commas inside
        // the braces from splitting the macro's arguments.
        QTRY_COMPARE(f.credentials.log, (QStringList{QStringLiteral("read cookie"), QStringLiteral("write cookie")}));
        QVERIFY(settle());
        QCOMPARE(f.prefs.value(kCookieKey), std::optional<QString>(QStringLiteral("old cookie")));
        // The load holds back its answer as well, not only the removal of the plain copy, until
        // the write has ended.
        QVERIFY(!got);

        f.credentials.finishWrites();
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->cookie, std::optional<QString>(QStringLiteral("old cookie")));
        QCOMPARE(got->serverindex, std::optional<int>(2));
        QCOMPARE(f.credentials.values.value(kCookieKey), QStringLiteral("old cookie"));
        QVERIFY(!f.prefs.value(kCookieKey));

        // Moved once: the next load only reads.
        f.credentials.log.clear();
        QCOMPARE(load(f).cookie, std::optional<QString>(QStringLiteral("old cookie")));
        QCOMPARE(f.credentials.log, QStringList{QStringLiteral("read cookie")});
    }

    // A failed move is not a failed load: the answer carries the plain cookie, and the copy stays
    // in the preferences for a later attempt.
    void failingKeychainKeepsThePlainCookie()
    {
        Fixture f;
        f.prefs.setValue(kCookieKey, QStringLiteral("old cookie"));
        f.credentials.writeError = QStringLiteral("no keychain");
        auto got = load(f);
        // The page still shows the user's cookie; nothing is lost.
        QCOMPARE(got.cookie, std::optional<QString>(QStringLiteral("old cookie")));
        // No region was stored here, so the index is the default 0.
        QCOMPARE(got.serverindex, std::optional<int>(0));
        QCOMPARE(f.prefs.value(kCookieKey), std::optional<QString>(QStringLiteral("old cookie")));
        QVERIFY(f.credentials.values.isEmpty());

        // Once the keychain works, the next load moves it.
        f.credentials.writeError.clear();
        got = load(f);
        QCOMPARE(got.cookie, std::optional<QString>(QStringLiteral("old cookie")));
        QCOMPARE(f.credentials.values.value(kCookieKey), QStringLiteral("old cookie"));
        QVERIFY(!f.prefs.value(kCookieKey));
    }

    // The keychain's copy wins; a plain copy left beside it is dropped.
    void keychainCookieWinsOverAPlainCopy()
    {
        Fixture f;
        f.credentials.values.insert(kCookieKey, QStringLiteral("safe"));
        f.prefs.setValue(kCookieKey, QStringLiteral("plain"));
        QCOMPARE(load(f).cookie, std::optional<QString>(QStringLiteral("safe")));
        // No write here: the plain copy is dropped without being moved, or it would overwrite
        // "safe" with "plain".
        QCOMPARE(f.credentials.log, QStringList{QStringLiteral("read cookie")});
        QVERIFY(!f.prefs.value(kCookieKey));
    }

    // A read error differs from an absent cookie. Both members of the answer stay empty although
    // region "4" is stored, no write is tried, and the plain copy is left alone.
    void unreadableKeychainEndsTheLoad()
    {
        Fixture f;
        f.credentials.readError = QStringLiteral("locked");
        f.prefs.setValue(kCookieKey, QStringLiteral("plain"));
        f.prefs.setValue(kServerKey, QStringLiteral("4"));
        const auto got = load(f);
        QVERIFY(!got.cookie);
        QVERIFY(!got.serverindex);
        QCOMPARE(f.credentials.log, QStringList{QStringLiteral("read cookie")});
        QCOMPARE(f.prefs.value(kCookieKey), std::optional<QString>(QStringLiteral("plain")));
    }

    void loadAfterThePageWentChangesNothing()
    {
        Fixture f;
        bool answered = false;
        auto *page = new QObject;
        fetchserverstaus(f.services(), page, [&](const AppWidgetLoad &) { answered = true; });
        // The page goes before the event loop runs again. The case therefore also demands that the
        // load does not answer from within the call itself.
        delete page;
        QVERIFY(settle());
        QVERIFY(!answered);
    }

    void save_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("writeError");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QList<QStringList>>("calls");
        // Expected region codes come from the index: 3 is sent as "os_euro" and 0 as "cn_gf01".
        const QString ch = kAppWidgetChannel;
        QTest::newRow("iOS hands both over, cookie first")
            << int(Platform::IOS) << "ltoken=x" << 3 << "" << true
            << QList<QStringList>{call(ch, "setAppWidgetCookie", "ltoken=x"), call(ch, "setAppWidgetServer", "os_euro")};
        QTest::newRow("iOS sends an empty cookie as it is")
            << int(Platform::IOS) << "" << 0 << "" << true
            << QList<QStringList>{call(ch, "setAppWidgetCookie", ""), call(ch, "setAppWidgetServer", "cn_gf01")};
        // The channel is used only after the keychain write has succeeded, so a refused write
        // leaves the call list empty and the answer false.
        QTest::newRow("iOS, keychain write fails: nothing sent, page stays")
            << int(Platform::IOS) << "ltoken=x" << 5 << "denied" << false << QList<QStringList>{};
        // Off iOS a successful save also answers false, so false alone does not mean that the
        // write failed.
        QTest::newRow("desktop stores only") << int(Platform::Linux) << "ltoken=x" << 1 << "" << false
                                             << QList<QStringList>{};
        QTest::newRow("android stores only") << int(Platform::Android) << "ltoken=x" << 2 << "" << false
                                             << QList<QStringList>{};
    }
    void save()
    {
        QFETCH(int, platform);
        QFETCH(QString, cookie);
        QFETCH(int, index);
        QFETCH(QString, writeError);
        QFETCH(bool, closes);
        QFETCH(QList<QStringList>, calls);
        Fixture f;
        // An earlier cookie shows both outcomes: a good write replaces it, a refused one leaves it
        // in place.
        f.credentials.values.insert(kCookieKey, QStringLiteral("earlier"));
        f.credentials.writeError = writeError;
        // The leading :: is needed because the slot of the same name hides the helper inside this
        // class.
        QCOMPARE(::save(f, Platform(platform), cookie, index), std::optional<bool>(closes));
        QCOMPARE(f.channel.calls, calls);
        // The region is written first, so even a failed cookie write keeps it.
        QCOMPARE(f.prefs.value(kServerKey), std::optional<QString>(QString::number(index)));
        QCOMPARE(f.credentials.values.value(kCookieKey), writeError.isEmpty() ? cookie : QStringLiteral("earlier"));
        QVERIFY(!f.prefs.value(kCookieKey));
    }

    // Saving follows the same rule as loading: the plain copy is removed only after the keychain
    // has accepted a cookie. The refused first save leaves "plain" in place, and the second one
    // removes it.
    void saveDropsAPlainCopyOnlyOnceSafe()
    {
        Fixture f;
        f.prefs.setValue(kCookieKey, QStringLiteral("plain"));
        f.credentials.writeError = QStringLiteral("denied");
        ::save(f, Platform::Linux, QStringLiteral("new"), 0);
        QCOMPARE(f.prefs.value(kCookieKey), std::optional<QString>(QStringLiteral("plain")));
        f.credentials.writeError.clear();
        ::save(f, Platform::Linux, QStringLiteral("new"), 0);
        QVERIFY(!f.prefs.value(kCookieKey));
        QCOMPARE(f.credentials.values.value(kCookieKey), QStringLiteral("new"));
    }

    // Whatever happens, the cookie never reaches the console.
    void cookieNeverReachesTheConsole()
    {
        const QString secret = QStringLiteral("ltoken=SECRET123");
        g_console.clear();
        // The handler is process-wide, so the previous one is kept and put back before the checks,
        // which may return early.
        QtMessageHandler previous = qInstallMessageHandler(keepConsole);
        {
            // The inner block destroys the fixture while the handler is still in place, so output
            // from its teardown is captured too.
            Fixture f;
            f.prefs.setValue(kCookieKey, secret);
            // First the failing paths, a refused move and a refused save; then the same two steps
            // with a working keychain, and last a load that cannot read.
            f.credentials.writeError = QStringLiteral("denied");
            load(f);
            ::save(f, Platform::IOS, secret, 2);
            f.credentials.writeError.clear();
            load(f);
            ::save(f, Platform::IOS, secret, 2);
            f.credentials.readError = QStringLiteral("locked");
            load(f);
        }
        qInstallMessageHandler(previous);
        // Proves that the capture worked. With an empty list the loop below would pass without
        // checking anything.
        QVERIFY(g_console.contains(QStringLiteral("Server: Asia")));
        for (const QString &line : std::as_const(g_console))
            QVERIFY2(!line.contains(QStringLiteral("SECRET")), qPrintable(line));
    }

    // The cursor is where it stands after the edit, and everything right of it is old text. For
    // "type in the middle" two characters follow cursor 2, so "bc" is kept; left of it the mask
    // stands for "a" and "x" is new, giving "axbc".
    void maskedEdits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("after");
        const QString m = QString(kMaskChar);
        QTest::newRow("type at the end") << "abc" << m + m + m + "x" << 4 << "abcx";
        QTest::newRow("type in the middle") << "abc" << m + "x" + m + m << 2 << "axbc";
        // One mask follows the cursor, so "c" is kept, and the one before it is "a"; the "b"
        // between them is gone.
        QTest::newRow("backspace") << "abc" << m + m << 1 << "ac";
        QTest::newRow("delete at the start") << "abc" << m + m << 0 << "bc";
        QTest::newRow("paste over a selection") << "abc" << "XY" + m << 2 << "XYc";
        QTest::newRow("paste into empty") << "" << "k=v; a=b" << 8 << "k=v; a=b";
        QTest::newRow("select all, type") << "abc" << "z" << 1 << "z";
        QTest::newRow("clear") << "abc" << "" << 0 << "";
        // Two masks follow the cursor and stand for "bc", which leaves one old character, "a", for
        // the two masks before it. The second of these must be new text, so the mask character
        // itself can be part of a cookie.
        QTest::newRow("a typed bullet is text") << "abc" << m + m + m + m << 2 << "a" + m + "bc";
        QTest::newRow("line break") << "ab" << m + "\n" + m << 2 << "a\nb";
    }
    void maskedEdits()
    {
        QFETCH(QString, before);
        QFETCH(QString, shown);
        QFETCH(int, cursor);
        QFETCH(QString, after);
        const MaskedEdit edit = applyMaskedEdit(before, shown, cursor);
        QCOMPARE(edit.text, after);
        // The field shows one mask for each character of the result, line breaks and freshly typed
        // characters included.
        QCOMPARE(edit.shown, QString(after.size(), kMaskChar));
    }

    // The help page's address and the console's line when it cannot open:
    // each looked up under its own key, so a table can redirect the one
    // without the other.
    void helpLink_data()
    {
        QTest::addColumn<QString>("redirect"); // the table's translation of the address, if any
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the website's page") << "" << "https://site.example/cookie.html"
                                            << "Could not launch https://site.example/cookie.html";
        QTest::newRow("a table can redirect it") << "https://mirror.example/c.html" << "https://mirror.example/c.html"
                                                 << "Could not launch https://site.example/cookie.html";
    }
    void helpLink()
    {
        QFETCH(QString, redirect);
        QFETCH(QString, address);
        QFETCH(QString, failure);
        // Only a key that equals the address exactly is redirected. The failure line is a longer
        // key that merely contains the address, so it comes back unchanged and keeps naming the
        // original page.
        const Translate tr = [&](const QString &key) {
            return !redirect.isEmpty() && key == QLatin1String("https://site.example/cookie.html") ? redirect : key;
        };
        QCOMPARE(cookieHelpAddress(tr, QStringLiteral("https://site.example")), address);
        QCOMPARE(cookieHelpFailure(tr, QStringLiteral("https://site.example")), failure);
    }

    void launcherIconCallsOnlyOnIos_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("sends");
        QTest::newRow("iOS") << int(Platform::IOS) << true;
        QTest::newRow("Android") << int(Platform::Android) << false;
        QTest::newRow("Linux") << int(Platform::Linux) << false;
        QTest::newRow("macOS") << int(Platform::MacOS) << false;
    }
    void launcherIconCallsOnlyOnIos()
    {
        QFETCH(int, platform);
        QFETCH(bool, sends);
        RecordingChannel channel;
        AppIcon::setLauncherIcon(Platform(platform), &channel, QStringLiteral("icon2"));
        // Choosing the same icon again must send the call again: on iOS two equal entries are
        // expected, elsewhere none.
        AppIcon::setLauncherIcon(Platform(platform), &channel, QStringLiteral("icon2"));
        const QStringList one = call(QStringLiteral("appIconChannel"), QStringLiteral("changeIcon"), QStringLiteral("icon2"));
        QCOMPARE(channel.calls, (sends ? QList<QStringList>{one, one} : QList<QStringList>{}));
    }

    void launcherIconsAreDrawn()
    {
        QStringList names;
        for (const AppIconEntry &entry : AppIconMap) {
            names << entry.name.toString();
            // An entry without a picture fails here with its image name, which a check of the
            // names alone would miss.
            QVERIFY2(pictureFor(entry.image).has_value(), qPrintable(entry.image.toString()));
        }
        // Compares names and order, so adding, removing or moving an icon needs a change here too.
        QCOMPARE(names, (QStringList{QStringLiteral("icon1"), QStringLiteral("icon2"), QStringLiteral("icon3")}));
    }
};

LUMIVANE_TEST(AppWidgetTest)
#include "appwidget_test.moc"
