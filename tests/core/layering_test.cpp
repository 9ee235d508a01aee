#include "testregistry.h"
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

// Every include points down the layers: core <- equipment <- main_screen,
// analysis, online <- app. A header of a ui/ folder is included by its base
// name (every ui/ folder is on the include path), so base names are resolved
// to their folder too.
class LayeringTest : public QObject {
    Q_OBJECT
private slots:
    void includesPointDown()
    {
        const QHash<QString, int> rank{{QStringLiteral("core"), 0},        {QStringLiteral("equipment"), 1},
                                       {QStringLiteral("main_screen"), 2}, {QStringLiteral("analysis"), 2},
                                       {QStringLiteral("online"), 2},      {QStringLiteral("app"), 3}};
        const QDir src(sourceDir() + QStringLiteral("/src"));
        QVERIFY2(src.exists(), qPrintable(src.path()));
        const auto subsystemOf = [&](const QString &path) { return src.relativeFilePath(path).section(u'/', 0, 0); };

        QStringList files;
        QHash<QString, QString> uiHeaders; // base name -> subsystem
        QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << path;
            if (path.endsWith(QLatin1String(".h")) && src.relativeFilePath(path).contains(QLatin1String("/ui/")))
                uiHeaders.insert(QFileInfo(path).fileName(), subsystemOf(path));
        }
        QVERIFY(files.size() > 100);

        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                                QRegularExpression::MultilineOption);
        QStringList upward;
        for (const QString &path : std::as_const(files)) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            const QString from = subsystemOf(path);
            for (auto m = include.globalMatch(text); m.hasNext();) {
                const QString target = m.next().captured(1);
                QString to;
                if (QFileInfo::exists(QFileInfo(path).dir().filePath(target)))
                    to = from; // beside the file
                else if (rank.contains(target.section(u'/', 0, 0)))
                    to = target.section(u'/', 0, 0);
                else
                    to = uiHeaders.value(target); // a ui/ header by base name; else not ours
                if (!to.isEmpty() && rank.value(to) > rank.value(from))
                    upward << src.relativeFilePath(path) + QStringLiteral(" -> ") + target;
            }
        }
        QVERIFY2(upward.isEmpty(), qPrintable(upward.join(u'\n')));
    }
};

LUMIVANE_TEST(LayeringTest)
#include "layering_test.moc"
