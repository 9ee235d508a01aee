#include "devaids.h"

#include "core/data/roster.h"
#include "core/platform/preferences.h"
#include "core/theme/themetable.h"
#include "core/ui/findnamed.h"
#include "online/buildrecord/buildrecord.h"
#include "pagecontroller.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

Q_LOGGING_CATEGORY(lcDevAids, "lumivane.dev")

namespace {

// A record file applied over the current set-up: keys the file leaves out
// keep their values, so a file may hold only the switches of interest.
void applyBuildFile(PageController &page, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDevAids).noquote() << "cannot read" << path;
        return;
    }
    // nlohmann keeps 100.0 apart from 100, which the record reader tells apart.
    using nlohmann::ordered_json;
    const ordered_json overlay = ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (!overlay.is_object()) {
        qCWarning(lcDevAids).noquote() << path << "holds no JSON object";
        return;
    }
    // The character first, so the keys left out take its defaults.
    if (overlay.contains("character") && overlay["character"].is_string()) {
        const QString character = QString::fromStdString(overlay["character"].get<std::string>());
        if (character != page.state().currentcharacter) {
            page.selectcharacter(character);
            page.rebuild();
        }
    }
    const BuildRecordText base = exportdata(page.state());
    ordered_json record = base.ok() ? ordered_json::parse(base.text->toStdString(), nullptr, false) : ordered_json::object();
    for (auto it = overlay.begin(); it != overlay.end(); ++it) {
        if (!record.contains(it.key()))
            qCWarning(lcDevAids).noquote() << path << "names no record key" << QString::fromStdString(it.key());
        record[it.key()] = it.value();
    }
    const QString text = QString::fromStdString(record.dump());
    SetBuildResult result;
    page.setState([&](MyHomePageState &s) {
        result = setbuild(s, text, [&page](int id) { page.theme().setThemeId(id); });
    });
    if (!result.ok) {
        // Refused as a player's paste is, and shown the same way.
        qCWarning(lcDevAids).noquote() << path << buildErrorText(result.problem, {});
        page.showSnack(buildErrorText(result.problem, [&page](const QString &key) { return page.tr(key); }),
                       QStringLiteral("error"));
    }
}

// Every Flickable of the item tree under `root`.
void collectViews(QQuickItem *root, QList<QQuickItem *> &views)
{
    if (!root)
        return;
    if (root->inherits("QQuickFlickable"))
        views.append(root);
    for (QQuickItem *child : root->childItems())
        collectViews(child, views);
}

// Every closed expansion tile of the tree whose objectName starts with `prefix`.
void collectClosedTiles(QQuickItem *root, const QString &prefix, QList<QQuickItem *> &tiles)
{
    if (!root)
        return;
    if (root->objectName().startsWith(prefix) && root->metaObject()->indexOfSignal("toggled(bool)") >= 0
        && !root->property("expanded").toBool())
        tiles.append(root);
    for (QQuickItem *child : root->childItems())
        collectClosedTiles(child, prefix, tiles);
}

// The first panel placeholder of the tree still waiting to be built.
QQuickItem *unbuiltPanel(QQuickItem *root)
{
    if (!root)
        return nullptr;
    if (root->objectName().startsWith(QLatin1String("lazy:")) && !root->property("built").toBool()
        && !root->property("building").toBool() && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = unbuiltPanel(child))
            return hit;
    return nullptr;
}

// Runs the steps of LUMIVANE_STEPS one after another, a pause apart. A step
// naming an item that is not there yet (the page still rebuilding after a
// character or record change, a panel not built yet) is tried again for a
// while; a scroll is held until the page stops growing under it.
class StepRunner : public QObject {
public:
    StepRunner(QQuickWindow *window, PageController &page, QStringList steps)
        : QObject(window), m_window(window), m_page(page), m_steps(std::move(steps))
    {
        m_shotBase = qEnvironmentVariable("LUMIVANE_SHOT_BASE", QStringLiteral("/tmp/lumivane"));
        m_pause = qEnvironmentVariableIntValue("LUMIVANE_STEP_PAUSE");
        if (m_pause <= 0)
            m_pause = 700;
    }
    void next(int delay)
    {
        // The virtual screen's pointer starts at its centre, where a hover
        // opens tooltips over the shots: park it on the app bar's far end.
        if (!m_pointerParked && m_window->isExposed()) {
            QCursor::setPos(m_window->screen(), m_window->mapToGlobal(QPoint(m_window->width() - 1, 1)));
            m_pointerParked = true;
        }
        QTimer::singleShot(delay, this, [this] { runOne(); });
    }

private:
    static constexpr int kRetryMs = 100;
    static constexpr int kMaxTries = 100; // ten seconds for a named item to appear
    static constexpr int kSettleRounds = 40; // four seconds for the page to stop growing

    void runOne()
    {
        if (m_steps.isEmpty()) {
            // Steps that saved pictures end the run; others leave the app open.
            if (m_shots > 0)
                QCoreApplication::quit();
            return;
        }
        const QString step = m_steps.takeFirst().trimmed();
        const qsizetype colon = step.indexOf(u':');
        const QString verb = colon < 0 ? step : step.left(colon);
        const QString arg = colon < 0 ? QString() : step.mid(colon + 1);
        int delay = m_pause;
        bool done = true;
        if (verb == QLatin1String("char"))
            m_page.selectcharacter(arg);
        else if (verb == QLatin1String("build"))
            applyBuildFile(m_page, arg);
        else if (verb == QLatin1String("import")) // "Import Data" with this file picked
            done = QMetaObject::invokeMethod(m_page.panel(QStringLiteral("actions")), "importFrom",
                                             Q_ARG(QUrl, QUrl::fromLocalFile(QFileInfo(arg).absoluteFilePath())));
        else if (verb == QLatin1String("lang"))
            m_page.selectlanguage(arg);
        else if (verb == QLatin1String("page"))
            m_page.drawerTap(QStringLiteral("page:") + arg);
        else if (verb == QLatin1String("drawer"))
            done = invoke(QStringLiteral("drawer"), "open");
        else if (verb == QLatin1String("analysis"))
            m_page.openAnalysis();
        else if (verb == QLatin1String("sharedialog")) // as after an upload, with no server
            emit m_page.shareDialogRequested(QStringLiteral("42"), QStringLiteral("https://lumivane.example/build.html?id=42"));
        else if (verb == QLatin1String("uid"))
            done = invoke(QStringLiteral("actionsRow"), "trigger", QStringLiteral("uid"));
        else if (verb == QLatin1String("click"))
            done = click(arg);
        else if (verb == QLatin1String("type"))
            done = typeInto(arg.section(u'=', 0, 0), arg.section(u'=', 1));
        else if (verb == QLatin1String("open"))
            done = openAll(arg);
        else if (verb == QLatin1String("pages")) {
            pages(arg);
            delay = 0;
        } else if (verb == QLatin1String("set"))
            setControl(arg);
        else if (verb == QLatin1String("snack"))
            m_page.showSnack(arg, QStringLiteral("error"));
        else if (verb == QLatin1String("pref")) { // pref:uid=700000001, as a returning player has it
            if (PreferenceStore *prefs = m_page.preferences())
                prefs->setValue(arg.section(u'=', 0, 0), arg.section(u'=', 1));
        } else if (verb == QLatin1String("loading"))
            m_page.showSnack(m_page.tr(QStringLiteral("Loading.....")), QStringLiteral("info"));
        else if (verb == QLatin1String("back"))
            emit m_page.closeAboveMainPage();
        else if (verb == QLatin1String("scroll")) {
            if ((done = scroll(arg))) {
                m_tries = 0;
                settle(arg, 0, 0, viewsNow());
                return;
            }
        } else if (verb == QLatin1String("wait"))
            delay = arg.toInt();
        else if (verb == QLatin1String("shot"))
            shot(arg), delay = 50;
        else if (!verb.isEmpty())
            qCWarning(lcDevAids).noquote() << "unknown step" << step;
        if (!done) {
            if (++m_tries < kMaxTries) {
                m_steps.prepend(step);
                next(kRetryMs);
                return;
            }
            qCWarning(lcDevAids).noquote() << "nothing named for" << step;
        }
        m_tries = 0;
        next(delay);
    }

    // The named object, or nullptr. When it is not there, the next panel not
    // built yet is built by scrolling to it, as a player would reach it (the
    // caller tries again); once found, the views go back where they were.
    QObject *findOrBuild(const QString &name)
    {
        QObject *o = findNamed(m_window, name);
        if (o) {
            restoreViews();
            return o;
        }
        buildNextPanel();
        return nullptr;
    }

    // Scrolls to the next panel not built yet, noting where the views stood;
    // false when every panel is built.
    bool buildNextPanel()
    {
        QQuickItem *lazy = unbuiltPanel(m_window->contentItem());
        if (!lazy)
            return false;
        for (QQuickItem *p = lazy->parentItem(); p; p = p->parentItem())
            if (p->inherits("QQuickFlickable")
                && std::none_of(m_restore.cbegin(), m_restore.cend(), [p](const auto &r) { return r.first == p; }))
                m_restore.append({QPointer<QQuickItem>(p), p->property("contentY").toReal()});
        scrollToItem(lazy);
        return true;
    }

    void restoreViews()
    {
        for (const auto &[view, y] : std::as_const(m_restore))
            if (view)
                view->setProperty("contentY", y);
        m_restore.clear();
    }

    bool invoke(const QString &name, const char *method, const QString &arg = {})
    {
        QObject *o = findNamed(m_window, name);
        if (!o)
            return false;
        const bool done = arg.isNull() ? QMetaObject::invokeMethod(o, method)
                                       : QMetaObject::invokeMethod(o, method, Q_ARG(QVariant, arg));
        if (!done)
            qCWarning(lcDevAids).noquote() << "cannot call" << method << "on" << name;
        return true;
    }

    // Every tile named PREFIX... opens, once every panel is built (tiles
    // opened before a panel's build would be missed).
    bool openAll(const QString &prefix)
    {
        if (buildNextPanel())
            return false;
        restoreViews();
        QList<QQuickItem *> tiles;
        collectClosedTiles(m_window->contentItem(), prefix, tiles);
        for (QQuickItem *tile : std::as_const(tiles))
            QMetaObject::invokeMethod(tile, "toggled", Q_ARG(bool, true));
        qCInfo(lcDevAids).noquote() << "opened" << tiles.size() << "tiles" << prefix;
        return true;
    }

    // Shots NAME-01, NAME-02, ... down the whole main page, a window less a
    // little overlap apart.
    void pages(const QString &name)
    {
        auto *body = qobject_cast<QQuickItem *>(findNamed(m_window, QStringLiteral("pageBody")));
        if (!body)
            return;
        const qreal room = body->property("contentHeight").toReal() - body->height();
        const qreal stride = std::max<qreal>(100, body->height() - 60);
        QStringList steps;
        int k = 0;
        for (qreal y = 0;; y += stride) {
            steps << QStringLiteral("scroll:%1").arg(std::min(y, std::max<qreal>(0, room)))
                  << QStringLiteral("shot:%1-%2").arg(name).arg(++k, 2, 10, QLatin1Char('0'));
            if (y >= room)
                break;
        }
        m_steps = steps + m_steps;
    }

    // "ID=VALUE": the control of that id is handed the value as QML would
    // hand it (a discrete slider its step, a drop-down the item's value); a
    // number goes over as a number.
    void setControl(const QString &arg)
    {
        const qsizetype eq = arg.lastIndexOf(u'=');
        if (eq < 0) {
            qCWarning(lcDevAids).noquote() << "set wants ID=VALUE:" << arg;
            return;
        }
        const QString value = arg.mid(eq + 1);
        bool number = false;
        const double n = value.toDouble(&number);
        m_page.applyControl(arg.left(eq), number ? QVariant(n) : QVariant(value));
    }

    // Buttons say clicked() (a tab is checked first); a drop-down opens its
    // list; chips, which have no click of their own, tapped();
    // an expansion tile (or its header) asks for the other open state, as a
    // tap on its header does. False while nothing has that name.
    bool click(const QString &name)
    {
        QObject *o = findOrBuild(name);
        if (!o)
            return false;
        QObject *tile = o->metaObject()->indexOfSignal("toggled(bool)") >= 0 ? o : nullptr;
        if (!tile && name.endsWith(QLatin1String(":header")))
            tile = findNamed(m_window, name.chopped(7));
        bool done = false;
        if (tile && tile->metaObject()->indexOfSignal("toggled(bool)") >= 0)
            done = QMetaObject::invokeMethod(tile, "toggled", Q_ARG(bool, !tile->property("expanded").toBool()));
        else if (o->metaObject()->indexOfMethod("clicked()") >= 0) {
            // A tab (a checkable button) is checked by the press itself, not
            // by its clicked().
            if (o->property("checkable").toBool() && !o->property("checked").toBool())
                o->setProperty("checked", true);
            done = QMetaObject::invokeMethod(o, "clicked");
        }
        else if (auto *popup = o->property("popup").value<QObject *>())
            done = QMetaObject::invokeMethod(popup, "open"); // a drop-down shows its list
        else
            done = QMetaObject::invokeMethod(o, "tapped");
        if (!done)
            qCWarning(lcDevAids).noquote() << "cannot click" << name;
        return true;
    }

    // "NAME=TEXT": the field of that objectName takes TEXT as a player's
    // edit, so its own input rule and change handler run.
    bool typeInto(const QString &name, const QString &text)
    {
        QObject *o = findOrBuild(name);
        if (!o)
            return false;
        o->setProperty("text", text);
        if (!QMetaObject::invokeMethod(o, "textEdited"))
            qCWarning(lcDevAids).noquote() << "cannot type into" << name;
        return true;
    }

    // A number of pixels, "end", the objectName of an item (brought to the
    // top of every view it stands in), or that name + ":end" (the item's end
    // brought to the bottom of its views). False while nothing has the name.
    bool scroll(const QString &arg)
    {
        auto *body = qobject_cast<QQuickItem *>(findNamed(m_window, QStringLiteral("pageBody")));
        if (!body)
            return false;
        const qreal room = body->property("contentHeight").toReal() - body->height();
        bool number = false;
        const qreal asked = arg.toDouble(&number);
        if (number || arg == QLatin1String("end")) {
            body->setProperty("contentY", qBound<qreal>(0, number ? asked : room, std::max<qreal>(0, room)));
            return true;
        }
        if (auto *item = qobject_cast<QQuickItem *>(findNamed(m_window, arg))) {
            scrollToItem(item);
            return true;
        }
        if (arg.endsWith(QLatin1String(":end"))) {
            if (auto *item = qobject_cast<QQuickItem *>(findOrBuild(arg.chopped(4)))) {
                // A view itself (the drawer's list) scrolls to its own end:
                // a list builds only the rows near where it stands.
                if (item->inherits("QQuickFlickable")) {
                    if (!QMetaObject::invokeMethod(item, "positionViewAtEnd")) {
                        const qreal room = item->property("contentHeight").toReal() - item->height();
                        item->setProperty("contentY", std::max<qreal>(0, room));
                    }
                } else {
                    scrollToItemEnd(item);
                }
                return true;
            }
            return false;
        }
        if (auto *lazy = qobject_cast<QQuickItem *>(findNamed(m_window, QStringLiteral("lazy:") + arg))) {
            // A panel not built yet: scrolling to its place builds it.
            scrollToItem(lazy);
            return true;
        }
        return findOrBuild(arg) != nullptr && scroll(arg);
    }

    // What a scroll depends on: where every view stands and how long it is.
    QList<qreal> viewsNow() const
    {
        QList<QQuickItem *> views;
        collectViews(m_window->contentItem(), views);
        QList<qreal> now;
        for (QQuickItem *v : views)
            now << v->property("contentY").toReal() << v->property("contentHeight").toReal();
        return now;
    }

    // Scrolls again until the page holds still: panels built as they come
    // near, and tiles just opened, lengthen it after the first scroll.
    void settle(const QString &arg, int still, int round, const QList<qreal> &before)
    {
        QTimer::singleShot(kRetryMs, this, [this, arg, still, round, before] {
            scroll(arg);
            const QList<qreal> now = viewsNow();
            const int stillNow = now == before ? still + 1 : 0;
            if (stillNow >= 3 || round >= kSettleRounds) {
                next(m_pause);
                return;
            }
            settle(arg, stillNow, round + 1, now);
        });
    }

    void shot(const QString &arg)
    {
        ++m_shots;
        QString path = arg;
        if (path.isEmpty())
            path = QString::number(m_shots);
        if (!QFileInfo(path).isAbsolute())
            path = m_shotBase + u'-' + path + QStringLiteral(".png");
        if (m_window->grabWindow().save(path))
            qCInfo(lcDevAids).noquote() << path;
        else
            qCWarning(lcDevAids).noquote() << "cannot save" << path;
    }

    QQuickWindow *m_window;
    PageController &m_page;
    QStringList m_steps;
    QString m_shotBase;
    int m_pause = 700;
    int m_shots = 0;
    int m_tries = 0;
    bool m_pointerParked = false;
    QList<std::pair<QPointer<QQuickItem>, qreal>> m_restore;
};

} // namespace

void startDevAids(QQmlApplicationEngine &engine, PageController &page)
{
    const QString character = qEnvironmentVariable("LUMIVANE_CHARACTER");
    if (!character.isEmpty()) {
        if (rosterEntry(character))
            page.selectcharacter(character);
        else
            qCWarning(lcDevAids).noquote() << "no character" << character;
    }
    const QString buildFile = qEnvironmentVariable("LUMIVANE_BUILD");
    if (!buildFile.isEmpty())
        applyBuildFile(page, buildFile);
    const QString openPage = qEnvironmentVariable("LUMIVANE_OPEN_PAGE");
    if (!openPage.isEmpty())
        QTimer::singleShot(300, &page, [&page, openPage] { page.drawerTap(QStringLiteral("page:") + openPage); });
    const QString steps = qEnvironmentVariable("LUMIVANE_STEPS");
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!steps.isEmpty() && window) {
        auto *runner = new StepRunner(window, page, steps.split(QRegularExpression(QStringLiteral("[;\\n]")),
                                                                Qt::SkipEmptyParts));
        runner->next(qEnvironmentVariableIntValue("LUMIVANE_STEPS_DELAY") > 0
                         ? qEnvironmentVariableIntValue("LUMIVANE_STEPS_DELAY")
                         : 2500);
    }
}
