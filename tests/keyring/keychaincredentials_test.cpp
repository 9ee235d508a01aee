/*
 * Runs the credential store against a real keychain and checks that values come back unchanged,
 * that a missing key is told apart from an error, and that an old cookie moves out of the
 * preferences. The store answers through callbacks, so two helpers wait for each answer and let
 * the tests read as straight steps. initTestCase comes first and stops the run when there is no
 * private session.
 */
#include "keychaincredentials.h"
#include "memorypreferences.h"
#include "online/appwidget/appwidget.h"
#include "testregistry.h"

#include <QTest>

namespace {
// Turns the callback into a return value by running the event loop until the answer comes or the
// time is up.
CredentialStore::ReadResult readNow(CredentialStore &store, const QString &key)
{
    QObject context;
    std::optional<CredentialStore::ReadResult> out;
    store.read(key, &context, [&](const CredentialStore::ReadResult &r) { out = r; });
    // qFail marks the test as failed but does not leave the function, so a default result is still
    // returned after a timeout.
    if (!QTest::qWaitFor([&] { return out.has_value(); }, LUMIVANE_TRY_MS))
        QTest::qFail("the keychain never answered a read", __FILE__, __LINE__);
    return out.value_or(CredentialStore::ReadResult{});
}

// Returns the error text of the write; an empty string means success.
QString writeNow(CredentialStore &store, const QString &key, const QString &value)
{
    QObject context;
    std::optional<QString> out;
    store.write(key, value, &context, [&](const QString &error) { out = error; });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, LUMIVANE_TRY_MS))
        QTest::qFail("the keychain never answered a write", __FILE__, __LINE__);
    // A timeout gives a text that is not empty, so it cannot be taken for a successful write.
    return out.value_or(QStringLiteral("no answer"));
}
} // namespace

// The real keychain (the Secret Service of gnome-keyring), in a private
// session that ctest starts through in-keyring-session.sh.
class KeychainCredentialsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Failing or skipping in initTestCase keeps the other slots from running. Under CI the
        // missing session is a failure, since a skip could go unnoticed there.
        if (qEnvironmentVariableIsEmpty("LUMIVANE_KEYRING_SESSION")) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL("run through ctest, which starts a private keyring for this test");
            QSKIP("run through ctest, which starts a private keyring for this test");
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("cookie") << "ltoken=abc123; ltuid=100200300; account_id=100200300";
        // An empty value that was stored must come back as a value, not as a missing key.
        QTest::newRow("empty") << "";
        QTest::newRow("non-ASCII and line breaks") << "クッキー=値;\nsecond line";
        QTest::newRow("long") << QString(4000, QLatin1Char('x'));
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        KeychainCredentials store(QStringLiteral("Lumivane test"));
        // Writing another value first makes the second write replace an entry, so a store that
        // only adds new ones would fail.
        QCOMPARE(writeNow(store, kCookieKey, QStringLiteral("earlier")), QString());
        QCOMPARE(writeNow(store, kCookieKey, value), QString());
        const auto read = readNow(store, kCookieKey);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.value, std::optional<QString>(value));
    }

    void missingKeyIsNothingNotAFailure()
    {
        KeychainCredentials store(QStringLiteral("Lumivane test"));
        const auto read = readNow(store, QStringLiteral("never written"));
        // A key without an entry reads as ok with no value; ok is false only for a real error.
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY(!read.value);
    }

    // The panel page's load against the real keychain: an old plain cookie
    // moves in, and the preference store keeps no copy.
    void plainCookieMovesIntoTheKeychain()
    {
        // The name differs from the one in roundTrip, which writes under the same kCookieKey.
        KeychainCredentials store(QStringLiteral("Lumivane migration test"));
        MemoryPreferences prefs;
        prefs.setValue(kCookieKey, QStringLiteral("ltoken=old"));
        prefs.setValue(kServerKey, QStringLiteral("4"));
        QObject context;
        std::optional<AppWidgetLoad> loaded;
        fetchserverstaus({&prefs, &store, nullptr, Platform::Linux}, &context,
                         [&](const AppWidgetLoad &l) { loaded = l; });
        QTRY_VERIFY_WITH_TIMEOUT(loaded.has_value(), LUMIVANE_TRY_MS);
        QCOMPARE(loaded->cookie, std::optional<QString>(QStringLiteral("ltoken=old")));
        // The server index is stored as the text "4" and loaded as a number.
        QCOMPARE(loaded->serverindex, std::optional<int>(4));
        // The cookie must be gone from the preferences and be found by a fresh read of the
        // keychain.
        QVERIFY(!prefs.value(kCookieKey));
        QCOMPARE(readNow(store, kCookieKey).value, std::optional<QString>(QStringLiteral("ltoken=old")));
    }
};

LUMIVANE_TEST(KeychainCredentialsTest)
#include "keychaincredentials_test.moc"
