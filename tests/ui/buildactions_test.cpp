#include "appshell.h"
#include "core/config.h"
#include "core/data/roster.h"
#include "buildactions.h"
#include "core/theme/themetable.h"
#include "online/buildrecord/buildrecord.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QQmlProperty>
#include <QQmlContext>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
void click(QmlHarness &h, const QString &name)
{
    NEED(item, h, name);
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

// Makes `folder` refuse new files, even to root (who passes over its mode):
// its mode first, else the file system's immutable flag, undone by the
// returned function. Nothing when neither holds here.
std::optional<std::function<void()>> refuseNewFiles(const QString &folder)
{
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    const auto refuses = [&folder] {
        QFile probe(folder + QStringLiteral("/probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    };
    if (refuses())
        return [folder] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); };
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    const int plain = flags;
    flags |= FS_IMMUTABLE_FL;
    const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    const auto undo = [fd, plain] {
        int back = plain;
        ::ioctl(fd, FS_IOC_SETFLAGS, &back);
        ::close(fd);
    };
    if (!set || !refuses()) {
        undo();
        return std::nullopt;
    }
    return undo;
}

// A small file system of its own over `folder` while it lives: a real disk
// that fills up, or one mounted read-only. Mounting needs root (and the right
// to mount where the test runs); mounted() says whether it came.
class SmallDisk {
public:
    explicit SmallDisk(const QString &folder) : m_path(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return m_mounted; }
    // Writes a file of its own until the disk refuses for want of room.
    bool fill() const
    {
        const int fd = ::open((m_path + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    bool makeReadOnly() const
    {
        return ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

QString hutaoRecord()
{
    MyHomePageState s;
    s.currentcharacter = QStringLiteral("hutao");
    s.level = 90;
    return *exportdata(s).text;
}
} // namespace

class BuildActionsTest : public QObject {
    Q_OBJECT
private slots:
    void pasteShowsTheRecordsCharacter()
    {
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QGuiApplication::clipboard()->setText(hutaoRecord());
        NEED(button, h, QStringLiteral("action:paste"));
        // The row sits at the bottom of a scrolling page; press it directly.
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_COMPARE(h.page->state().currentcharacter, QStringLiteral("hutao"));
        QCOMPARE(h.theme->themeId(), 4);
        QCOMPARE(h.page->state().level, 90);
        NEED_AS(QObject, appBarVersion, h, QStringLiteral("appBarVersion"));
        QTRY_VERIFY(appBarVersion->property("text").toString().contains(h.shell->tr(QStringLiteral("hutao"))));
        QVERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void badPasteShowsOneErrorAtATime()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(BuildActions, actions, panelsOf(h), QStringLiteral("actions"));
        const MyHomePageState before = h.page->state();
        actions->applyText(QStringLiteral("abc"), true);
        QVERIFY(h.page->snackVisible());
        QCOMPARE(h.page->snackKind(), QStringLiteral("error"));
        QCOMPARE(h.page->snackColor(), QStringLiteral("#D32F2F")); // red 700
        QVERIFY(h.page->snackText().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(h.page->state().currentcharacter, before.currentcharacter);
        QCOMPARE(h.page->state().level, before.level);

        actions->applyText(QStringLiteral("{\"character\":"), true);
        const QString first = h.page->snackText();
        QVERIFY(need<QObject>(h, QStringLiteral("snackClose")));
        click(h, QStringLiteral("snackClose"));
        QVERIFY(h.page->snackVisible()); // the second waited for the first
        QVERIFY(h.page->snackText() != first);
        h.page->closeSnack();
        QVERIFY(!h.page->snackVisible());

        // An empty clipboard changes nothing and shows nothing.
        QGuiApplication::clipboard()->clear();
        actions->pasteBuild();
        QVERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A record naming no roster character changes nothing: not even under a
    // theme id no character has (a preference another version left), where
    // the rebuild cannot take the character back from the theme.
    void unknownCharacterKeepsTheShownOne()
    {
        QmlHarness h;
        h.prefs.values.insert(QStringLiteral("selectedThemeId"), QStringLiteral("42"));
        h.theme->restore();
        QVERIFY(h.load());
        const QString shown = h.page->state().currentcharacter;
        QVERIFY(rosterEntry(shown));
        NEED_AS(BuildActions, actions, panelsOf(h), QStringLiteral("actions"));
        QString record = hutaoRecord();
        QVERIFY(record.contains(QLatin1String("\"hutao\"")));
        record.replace(QLatin1String("\"hutao\""), QLatin1String("\"nobody\""));
        const int rebuilds = h.page->rebuildCount();
        actions->applyText(record, true);
        QCOMPARE(h.page->snackKind(), QStringLiteral("error"));
        QTRY_VERIFY(h.page->rebuildCount() > rebuilds);
        QCOMPARE(h.page->state().currentcharacter, shown);
        QCOMPARE(h.page->state().level, MyHomePageState().level);
        NEED_AS(QObject, appBarVersion, h, QStringLiteral("appBarVersion"));
        QTRY_VERIFY(appBarVersion->property("text").toString().contains(h.shell->tr(shown)));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A pasted text can hold anything (a token, a password): the console gets
    // the failure's message, never the text.
    void pasteLogsTheErrorNotTheText()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(BuildActions, actions, panelsOf(h), QStringLiteral("actions"));
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { logged.append(msg); });
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=true"));
        QGuiApplication::clipboard()->setText(QStringLiteral("secret-4711 {"));
        actions->pasteBuild();
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        QVERIFY(h.page->snackVisible());
        QVERIFY(!logged.isEmpty()); // the error itself is written
        QVERIFY2(!logged.join(u'\n').contains(QStringLiteral("secret-4711")), qPrintable(logged.join(u'\n')));
    }

    // A share that cannot start says why at once, and no busy bar waits
    // behind the red one for an answer that will never come.
    void shareThatCannotStartSaysWhy_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("bar");
        QTest::newRow("no network") << true << "The build was not shared. No network is available";
        QTest::newRow("set-up cannot be written") << false << "Charged Attack DMG% is Infinity";
    }
    void shareThatCannotStartSaysWhy()
    {
        QFETCH(bool, writable);
        QFETCH(QString, bar);
        QmlHarness h; // no network manager
        QVERIFY(h.load());
        NEED_AS(BuildActions, actions, panelsOf(h), QStringLiteral("actions"));
        if (!writable)
            h.page->setState([](MyHomePageState &s) { s.manualchargedatk = qInf(); });
        actions->shareBuild();
        NEED(text, h, QStringLiteral("snackText"));
        QTRY_VERIFY(text->isVisible());
        QVERIFY2(text->property("text").toString().contains(bar), qPrintable(text->property("text").toString()));
        QCOMPARE(h.page->snackKind(), QStringLiteral("error"));
        h.page->closeSnack();
        QVERIFY(!h.page->snackVisible());
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void exportThenImportRestoresTheRecord()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(BuildActions, actions, panelsOf(h), QStringLiteral("actions"));
        h.page->setState([](MyHomePageState &s) { s.eskilllv = 13; s.enemylv = 93; });
        QTRY_COMPARE(actions->exportFileName(), QStringLiteral("ganyu.txt"));
        // The press proposes "ganyu.txt" in the user's documents (see exportFolder).
        NEED(row, h, QStringLiteral("actionsRow"));
        QVERIFY(QMetaObject::invokeMethod(row, "trigger", Q_ARG(QVariant, QStringLiteral("export"))));
        NEED_AS(QObject, dialog, h, QStringLiteral("exportFileDialog"));
        QCOMPARE(dialog->property("selectedFile").toUrl(),
                 QUrl::fromLocalFile(actions->exportFolder().toLocalFile() + QStringLiteral("/ganyu.txt")));
        QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        // "Import Data" offers ".txt" files.
        QVERIFY(QMetaObject::invokeMethod(row, "trigger", Q_ARG(QVariant, QStringLiteral("import"))));
        NEED_AS(QObject, picker, h, QStringLiteral("importFileDialog"));
        QVERIFY(picker->property("visible").toBool());
        QCOMPARE(picker->property("nameFilters").toStringList(), QStringList{h.shell->tr(QStringLiteral("files")) + QStringLiteral(" (*.txt)")});
        QVERIFY(QMetaObject::invokeMethod(picker, "reject"));

        QTemporaryDir dir;
        const QUrl file = QUrl::fromLocalFile(dir.filePath(actions->exportFileName()));
        QVERIFY(actions->prepareExport());
        // A change while the save dialog is open does not reach the file.
        h.page->setState([](MyHomePageState &s) { s.eskilllv = 2; s.enemylv = 1; });
        actions->exportTo(file);
        actions->importFrom(file);
        QCOMPARE(h.page->state().eskilllv, 13);
        QCOMPARE(h.page->state().enemylv, 93);
        QVERIFY(h.page->state().manualset);

        // A set-up that cannot be written says so at the press and saves nothing.
        h.page->setState([](MyHomePageState &s) { s.manualchargedatk = qInf(); });
        QVERIFY(!actions->prepareExport());
        QCOMPARE(h.page->snackKind(), QStringLiteral("error"));
        QVERIFY(h.page->snackText().contains(QStringLiteral("Charged Attack DMG% is Infinity")));
        const QString none = dir.filePath(QStringLiteral("none.txt"));
        actions->exportTo(QUrl::fromLocalFile(none));
        QVERIFY(!QFile::exists(none));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // An export that cannot be written says so in a red bar naming the file
    // and why, and leaves under the name what was there before, whole, or
    // nothing: never a file cut short, nor a stray one beside it.
    void failedExportLeavesTheNameAsItWas_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("before"); // under the name ("" for no file)
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << "read-only" << QByteArray("an older build") << "This folder cannot be written to";
        QTest::newRow("write cut short, an older file") << "cut" << QByteArray("an older build") << "There is no room left on the disk";
        QTest::newRow("write cut short, no file") << "cut" << QByteArray() << "There is no room left on the disk";
        QTest::newRow("full disk, an older file") << "full" << QByteArray("an older build") << "There is no room left on the disk";
        QTest::newRow("full disk, no file") << "full" << QByteArray() << "There is no room left on the disk";
        QTest::newRow("read-only disk") << "read-only disk" << QByteArray("an older build") << "This folder cannot be written to";
        QTest::newRow("another user's folder") << "not mine" << QByteArray("an older build") << "This folder cannot be written to";
        QTest::newRow("folder gone") << "gone" << QByteArray() << "This folder does not exist";
        QTest::newRow("a file in the folder's place") << "file" << QByteArray() << "This folder does not exist";
    }
    void failedExportLeavesTheNameAsItWas()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, before);
        QFETCH(QString, reason);
        QmlHarness h;
        QVERIFY(h.load());
        NEED_AS(BuildActions, actions, panelsOf(h), QStringLiteral("actions"));
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("builds"));
        QVERIFY(QDir().mkdir(folder));
        if (how == u"gone")
            folder = dir.filePath(QStringLiteral("gone"));
        if (how == u"file") {
            folder = dir.filePath(QStringLiteral("afile"));
            QFile standIn(folder);
            QVERIFY(standIn.open(QIODevice::WriteOnly));
        }
        std::optional<SmallDisk> disk;
        if (how == u"full" || how == u"read-only disk") {
            disk.emplace(folder);
            if (!disk->mounted())
                QSKIP("mounting a small disk is not permitted here (needs root and the right to mount)");
        }
        const QString target = folder + QStringLiteral("/ganyu.txt");
        if (!before.isEmpty()) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
        }
        if (how == u"full")
            QVERIFY(disk->fill());
        if (how == u"read-only disk")
            QVERIFY(disk->makeReadOnly());
        const QStringList listed = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(actions->prepareExport());

        std::function<void()> undo = [] {};
        if (how == u"read-only") {
            const auto made = refuseNewFiles(folder);
            if (!made)
                QSKIP("no way to make a folder refuse new files here");
            undo = *made;
        }
        if (how == u"cut") {
            // A file may grow to a few bytes only, as on a disk that fills up
            // part-way; the write fails rather than the process ending.
            rlimit was{};
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &was) == 0);
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = was;
            small.rlim_cur = 16;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
            actions->exportTo(QUrl::fromLocalFile(target));
            ::setrlimit(RLIMIT_FSIZE, &was);
            std::signal(SIGXFSZ, previous);
        } else if (how == u"not mine") {
            // The folder is root's, open to all to read; the export runs as
            // an ordinary user (this thread's file-system identity only).
            if (::geteuid() != 0)
                QSKIP("acting as another user needs root");
            const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(dir.path(), readable) && QFile::setPermissions(folder, readable));
            const uid_t nobody = 65534;
            ::setfsuid(nobody);
            const bool changed = uid_t(::setfsuid(uid_t(-1))) == nobody;
            actions->exportTo(QUrl::fromLocalFile(target));
            ::setfsuid(0);
            QVERIFY(changed);
            QCOMPARE(uid_t(::setfsuid(uid_t(-1))), uid_t(0));
        } else {
            actions->exportTo(QUrl::fromLocalFile(target));
        }
        undo();

        NEED(text, h, QStringLiteral("snackText"));
        QTRY_VERIFY(text->isVisible());
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("The build was not saved to %1: %2").arg(QDir::toNativeSeparators(target), reason));
        QCOMPARE(h.page->snackKind(), QStringLiteral("error"));
        QFile under(target);
        if (before.isEmpty()) {
            QVERIFY(!under.exists());
        } else {
            QVERIFY(under.open(QIODevice::ReadOnly));
            QCOMPARE(under.readAll(), before);
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), listed);
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The save dialog opens in the documents folder, or in the home folder
    // when there is none: never in a folder the user did not ask for.
    void exportFolderExists_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::newRow("documents") << true;
        QTest::newRow("no documents") << false;
    }
    void exportFolderExists()
    {
        QFETCH(bool, documents);
        QTemporaryDir home;
        if (documents)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        QmlHarness h;
        auto *actions = qobject_cast<BuildActions *>(h.page->panel(QStringLiteral("actions")));
        const QString folder = actions ? actions->exportFolder().toLocalFile() : QString();
        qputenv("HOME", oldHome);
        oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
        QVERIFY(actions);
        QCOMPARE(folder, documents ? home.filePath(QStringLiteral("Documents")) : home.path());
    }

    void scaleSliderWritesItsField()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED(sliderRowSliderStatbarscale, h, QStringLiteral("sliderRow:slider:statbarscale"));
        QCOMPARE(sliderRowSliderStatbarscale->width(), 300.0);
        // Active part grey, inactive part light grey.
        NEED(active, h, QStringLiteral("slider:statbarscale:active"));
        QCOMPARE(active->property("color").value<QColor>(), QColor(QStringLiteral("#9E9E9E")));
        QCOMPARE(active->parentItem()->property("color").value<QColor>(), QColor(QStringLiteral("#EEEEEE")));
        h.page->applyControl(QStringLiteral("slider:statbarscale"), 4); // step 4 of 0..9
        QCOMPARE(h.page->state().statbarscale, 5);
        // Grey tracks whatever the theme's colours.
        for (const QString &id : {QStringLiteral("slider:statbarscale"), QStringLiteral("slider:damagebarscale")}) {
            NEED(slider, h, id);
            QCOMPARE(QQmlProperty::read(slider, QStringLiteral("Material.accent"), qmlContext(slider)).value<QColor>(),
                     QColor(0x9E, 0x9E, 0x9E));
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // On a wide screen the controls sit at the row's right end, the credit
    // line centred under them; on a narrow one they wrap from the left.
    void controlsSitAtTheRightEnd_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("wide") << 2000 << true;
        QTest::newRow("narrow") << 500 << false;
    }
    void controlsSitAtTheRightEnd()
    {
        QFETCH(int, width);
        QFETCH(bool, oneLine);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, 800));
        NEED(row, h, QStringLiteral("actionsRow"));
        QVERIFY(need<QObject>(h, QStringLiteral("sliderRow:slider:damagebarscale")));
        const auto box = [&](const QString &name) {
            auto *item = need(h, name);
            return item ? item->mapRectToItem(row, QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        QTRY_COMPARE(row->width(), qreal(width));
        const QRectF first = box(QStringLiteral("action:import"));
        const QRectF last = box(QStringLiteral("scaleCell:slider:damagebarscale"));
        const QRectF credit = box(QStringLiteral("creditLine"));
        QCOMPARE(qAbs(first.top() - last.top()) < 1, oneLine);
        // The slider rows stand centred on the buttons' line, 300 wide at most.
        const QRectF slider = box(QStringLiteral("sliderRow:slider:damagebarscale"));
        if (oneLine)
            QVERIFY2(qAbs(slider.center().y() - first.center().y()) < 1,
                     qPrintable(QStringLiteral("%1 vs %2").arg(slider.center().y()).arg(first.center().y())));
        QVERIFY(slider.width() <= 300.5);
        QVERIFY2(qAbs(last.right() - (width - 10)) < 1 || !oneLine, qPrintable(QString::number(last.right())));
        QVERIFY(first.left() >= 10 - 0.5);
        if (oneLine) {
            QVERIFY(first.left() > width / 4);
            QVERIFY(qAbs(credit.center().x() - (first.left() + last.right()) / 2) < 1);
        }
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // A window too narrow for the credit's one line breaks it between its
    // parts, at " · ", and never inside the address.
    void creditLineBreaksBetweenItsParts_data()
    {
        addLocaleWidthRows({360, 412, 1920});
    }
    void creditLineBreaksBetweenItsParts()
    {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QmlHarness h;
        QVERIFY(h.load());
        QVERIFY(resizePage(h, width, width > 1000 ? 1080 : 800));
        h.shell->setLocale(locale);
        NEED(row, h, QStringLiteral("actionsRow"));
        NEED(credit, h, QStringLiteral("creditLine"));
        const QStringList parts{h.shell->tr(QStringLiteral("Lumivane, a damage calculator")), appConfig().websiteUrl};
        QTRY_COMPARE(row->width(), qreal(width));
        QTRY_VERIFY(credit->property("text").toString().contains(parts.front()));
        const QString text = credit->property("text").toString();
        const QStringList lines = text.split(u'\n');
        QVERIFY2(lines.size() == 1 ? text == parts.join(QStringLiteral(" · ")) : lines == parts, qPrintable(text));
        // As many lines drawn as the text holds: nothing wraps inside a part.
        QQuickItem *drawn = nullptr;
        for (QQuickItem *child : credit->childItems())
            if (child->property("lineCount").isValid())
                drawn = child;
        QVERIFY(drawn);
        QTRY_COMPARE(drawn->property("lineCount").toInt(), int(lines.size()));
        const QRectF box = credit->mapRectToItem(row, QRectF(0, 0, credit->width(), credit->height()));
        QVERIFY(box.left() >= 0 && box.right() <= width);
        if (width == 360 && locale == QLatin1String("en"))
            QCOMPARE(lines.size(), qsizetype(2)); // the one line does not fit there
        QVERIFY_NO_QML_WARNINGS(h);
    }

    // The credit line can be copied; the analysis button names itself.
    void creditLineAndAnalysisButton()
    {
        QmlHarness h;
        QVERIFY(h.load());
        NEED(credit, h, QStringLiteral("creditLine"));
        QVERIFY(credit->property("readOnly").toBool());
        QVERIFY(credit->property("text").toString().contains(appConfig().websiteUrl));
        // A double click selects (a plain drag is left to scrolling).
        QVERIFY(QTest::qWaitForWindowExposed(h.window()));
        QTRY_VERIFY(credit->width() > 0);
        NEED_AS(QObject, body, h, QStringLiteral("pageBody"));
        body->setProperty("contentY", body->property("contentHeight").toReal() - body->property("height").toReal());
        const QPoint at = credit->mapToScene({4, credit->height() / 2}).toPoint();
        QTest::mouseDClick(h.window(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!credit->property("selectedText").toString().isEmpty());
        NEED(analysis, h, QStringLiteral("analysisButton"));
        QCOMPARE(QQmlProperty::read(analysis, QStringLiteral("ToolTip.text"), qmlContext(analysis)).toString(),
                 h.shell->tr(QStringLiteral("Panel Analysis")));
        QVERIFY_NO_QML_WARNINGS(h);
    }
};

LUMIVANE_TEST(BuildActionsTest)
#include "buildactions_test.moc"
