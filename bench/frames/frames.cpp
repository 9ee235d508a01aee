// Input to frame on the real page: loads MainPage.qml in a window as the app
// does, then drives a control through PageController::applyControl (the entry
// QML's sliders and chips call) and times each change from the call to the
// next frame swapped after the rebuild. Prints one JSON object per line.
//
//   lumivane_frames [--size WxH] [--drag STEPS] [--taps TAPS]

#include "appshell.h"
#include "assetimageprovider.h"
#include "core/ui/findnamed.h"
#include "core/i18n/localization.h"
#include "core/models/keyedlistmodel.h"
#include "core/platform/urlopener.h"
#include "core/theme/themetable.h"
#include "equipment/pictures/pictures.h"
#include "memorypreferences.h"
#include "netimageprovider.h"
#include "pagecontroller.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <atomic>
#include <cstdio>
#include <functional>

// Refers to the plugin class of a statically linked QML module, which the linker could otherwise
// leave out.
Q_IMPORT_QML_PLUGIN(LumivanePlugin)

namespace {

// Refuses every URL, so a measuring run starts no other program through this opener.
struct NoUrls : UrlOpener {
    bool canOpen(const QUrl &) const override { return false; }
    bool open(const QUrl &) override { return false; }
};

void emitLine(const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so a reader at the end of a pipe gets each result as soon as it
    // exists.
    std::fflush(stdout);
}

// Control ids of a list of control rows (roles of controlRoles()).
QString findControl(QObject *model, const std::function<bool(KeyedListModel *, int)> &match)
{
    // The cast gives null for a null pointer as well as for another type, so a missing model ends
    // in an empty id.
    auto *m = qobject_cast<KeyedListModel *>(model);
    if (!m)
        return {};
    for (int i = 0; i < m->count(); ++i)
        if (match(m, i))
            return m->get(i, QStringLiteral("key")).toString();
    return {};
}

// Every list model below root, nested ones included.
QList<KeyedListModel *> pageModels(QObject *root)
{
    // Follows QObject parentage, not properties: a model that does not have root among its
    // ancestors is not found.
    return root->findChildren<KeyedListModel *>();
}

// Applies a list of control changes one at a time and times each. step() sends a change, the
// page's rebuilt signal marks the rebuild, the next frameSwapped takes the time, and changeShown()
// stores the figures and schedules the next step(). A change that gets no frame is closed by a
// timeout instead, so a run reaches its end either way.
class Driver : public QObject {
public:
    Driver(PageController &page, QQuickWindow &window) : m_page(page), m_window(window)
    {
        // Started once and not restarted, since the render thread reads this clock too; the
        // results are differences between its readings.
        m_clock.start();
        // The render thread swaps; only a timestamp is taken there.
        connect(&m_window, &QQuickWindow::frameSwapped, this, [this] {
            // A swap before the rebuild shows the page without the change, so it must not end the
            // measurement.
            if (m_waitingForFrame.load() && m_rebuilt.load()) {
                m_frameAt.store(m_clock.nsecsElapsed());
                m_waitingForFrame.store(false);
                // Goes back to this object's thread, because changeShown() works on lists and
                // connections that have no lock. The time is stored before the call is queued, so
                // changeShown() finds it.
                QMetaObject::invokeMethod(this, [this] { changeShown(); }, Qt::QueuedConnection);
            }
        }, Qt::DirectConnection);
        connect(&m_page, &PageController::rebuilt, this, [this] {
            // Only the first rebuild after an input counts: a rebuild between changes, or a second
            // one for the same change, leaves the time as it is.
            if (m_waitingForFrame.load() && !m_rebuilt.load()) {
                m_rebuiltAt = m_clock.nsecsElapsed();
                m_rebuilt.store(true);
            }
        });
    }

    // Runs the changes one after another; done() after the last one.
    void run(const QString &name, std::vector<std::pair<QString, QVariant>> changes, std::function<void()> done)
    {
        m_name = name;
        m_changes = std::move(changes);
        m_next = 0;
        m_done = std::move(done);
        m_toFrame.clear();
        m_toRebuild.clear();
        m_rows.clear();
        // Frames still due from earlier work get 200 ms to pass before the first change.
        QTimer::singleShot(200, this, [this] { step(); });
    }

private:
    void step()
    {
        // m_next counts the changes already sent, so this holds once the last one is closed. An
        // empty list gets here at once and prints empty arrays.
        if (m_next >= m_changes.size()) {
            // Must come before m_done(), which may start the next run and so clear the lists
            // printed here.
            report();
            m_done();
            return;
        }
        // Models appear as tiles open: connect to whatever exists now.
        m_rowCount = 0;
        for (KeyedListModel *m : pageModels(&m_page)) {
            m_connections.append(connect(m, &QAbstractItemModel::dataChanged, this,
                                         [this](const QModelIndex &a, const QModelIndex &b) {
                                             // Both ends of the range are included: rows 3 to 5
                                             // count as 5 - 3 + 1 = 3.
                                             m_rowCount += b.row() - a.row() + 1;
                                         }));
            m_connections.append(connect(m, &QAbstractItemModel::rowsInserted, this,
                                         [this](const QModelIndex &, int a, int b) { m_rowCount += b - a + 1; }));
        }
        // The two references stay valid during applyControl(), as only run() replaces m_changes.
        const auto &[id, value] = m_changes[m_next++];
        // Reset before m_waitingForFrame is raised: with a true left over from the last change, a
        // swap on the render thread could end this one before it was applied.
        m_rebuilt.store(false);
        m_waitingForFrame.store(true);
        // Read before applyControl(), so the time spent inside that call is part of the result.
        m_startAt = m_clock.nsecsElapsed();
        m_page.applyControl(id, value);
        // n is the number of this change. For the sixth it is 6; once the seventh has been sent
        // m_next is 7, and the sixth one's timer does nothing.
        m_timeout.singleShot(2000, this, [this, n = m_next] {
            if (m_next == n && m_waitingForFrame.load()) {
                m_waitingForFrame.store(false);
                // Marks a change that had no frame within two seconds; it is printed as -1 ms.
                m_frameAt.store(-1);
                changeShown();
            }
        });
    }

    void changeShown()
    {
        // step() connects again to the models it then finds, so connections left standing would
        // count the same row twice.
        for (const auto &c : std::as_const(m_connections))
            disconnect(c);
        m_connections.clear();
        const qint64 frame = m_frameAt.load();
        // Nanoseconds to milliseconds: a frame 16,700,000 ns after the input is recorded as 16.7.
        m_toFrame.append(frame < 0 ? -1.0 : double(frame - m_startAt) / 1e6);
        m_toRebuild.append(double(m_rebuiltAt - m_startAt) / 1e6);
        // The three lists grow together, so the entries at one index belong to the same change.
        m_rows.append(m_rowCount);
        // The next input as a drag's next event would come: a little later.
        QTimer::singleShot(8, this, [this] { step(); });
    }

    void report()
    {
        QJsonArray frame, rebuild, rows;
        for (double v : std::as_const(m_toFrame))
            frame.append(v);
        for (double v : std::as_const(m_toRebuild))
            rebuild.append(v);
        // Passed as double, because QJsonValue has no constructor for long and the call would be
        // ambiguous.
        for (long v : std::as_const(m_rows))
            rows.append(double(v));
        emitLine({{QStringLiteral("run"), m_name},
                  {QStringLiteral("input_to_frame_ms"), frame},
                  {QStringLiteral("input_to_rebuilt_ms"), rebuild},
                  {QStringLiteral("rows_signalled"), rows}});
    }

    PageController &m_page;
    QQuickWindow &m_window;
    QElapsedTimer m_clock;
    QTimer m_timeout;
    QString m_name;
    std::vector<std::pair<QString, QVariant>> m_changes;
    size_t m_next = 0;
    std::function<void()> m_done;
    // Raised by step() while a change is open, and lowered by its frame or by the timeout. Atomic,
    // as are the next two, because the render thread uses them.
    std::atomic<bool> m_waitingForFrame{false};
    std::atomic<bool> m_rebuilt{false};
    std::atomic<qint64> m_frameAt{0};
    // This and m_rebuiltAt are plain fields, as they are written and read on this object's thread
    // only.
    qint64 m_startAt = 0;
    qint64 m_rebuiltAt = 0;
    // Rows signalled since the last step(), summed over the models it connected to.
    long m_rowCount = 0;
    QList<QMetaObject::Connection> m_connections;
    QList<double> m_toFrame, m_toRebuild;
    QList<long> m_rows;
};

} // namespace

int main(int argc, char *argv[])
{
    // As the app does (main.cpp): a small picture atlas.
    useSmallPictureAtlas();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QSize size(1920, 1080);
    int dragSteps = 60, taps = 20;
    const QStringList args = app.arguments();
    // Options come as pairs of name and value: a last name without a value is ignored, and so is a
    // pair with an unknown name.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--size")) {
            const QStringList wh = args[i + 1].split(u'x');
            // Anything but two parts keeps the default size; a part that is not a number becomes
            // 0.
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (args[i] == QLatin1String("--drag")) {
            dragSteps = args[i + 1].toInt();
        } else if (args[i] == QLatin1String("--taps")) {
            taps = args[i + 1].toInt();
        }
    }

    // Declared before the engine on purpose: locals are destroyed in reverse order, so the QML
    // objects go while the preferences, translations and controller still exist.
    MemoryPreferences prefs;
    Localization loc(prefs, QStringLiteral(":/Lumivane/assets/langs"));
    loc.init(QStringLiteral("en_US"));
    JsonTranslator translator(loc);
    // Installed before the QML is loaded, so its texts are translated from the start.
    app.installTranslator(&translator);
    ThemeSwitcher theme(prefs);
    AppShell shell(theme, loc);
    AppShell::setInstance(&shell);
    NoUrls urls;
    PageController page(theme, loc, urls, Platform::Linux);
    PageController::setInstance(&page);
    page.setPreferences(&prefs);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of its image providers, so they are not deleted here.
    engine.addImageProvider(QStringLiteral("assets"), new AssetImageProvider(pictureFor));
    engine.addImageProvider(QStringLiteral("net"), new NetImageProvider);
    engine.load(QUrl(QStringLiteral("qrc:/Lumivane/src/main_screen/ui/MainPage.qml")));
    // A page that failed to load leaves no root object.
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    window->resize(size);

    // The level slider of the character card, dragged over its stops and back.
    QObject *cards = page.panel(QStringLiteral("cards"));
    const QString level = findControl(cards->property("characterSliders").value<QObject *>(),
                                      [](KeyedListModel *m, int i) {
                                          // Matched by its ending, so the part of the key before
                                          // the colon may be anything.
                                          return m->get(i, QStringLiteral("key")).toString().endsWith(u":level");
                                      });
    std::vector<std::pair<QString, QVariant>> drag;
    int stop = 8, dir = 1; // level 80 by default: step 8 of 9
    for (int i = 0; i < dragSteps; ++i) {
        // Turns before the move at either end: from 8 the stops run 9, 8, 7 down to 0, then 1, so
        // no stop is sent twice in a row.
        if (stop + dir < 0 || stop + dir > 9)
            dir = -dir;
        stop += dir;
        drag.emplace_back(level, QVariant(double(stop)));
    }

    // The first filter chip of an open options tile, tapped on and off.
    QString chip;
    bool chipSelected = false;
    auto *tiles = qobject_cast<KeyedListModel *>(
        page.panel(QStringLiteral("optionsPanel"))->property("tiles").value<QObject *>());
    // Looks through the lines of the open tiles until a filter chip turns up. A null model or a
    // page without such a chip leaves the id empty.
    for (int t = 0; tiles && t < tiles->count() && chip.isEmpty(); ++t) {
        if (!tiles->get(t, QStringLiteral("expanded")).toBool())
            continue;
        auto *lines = qobject_cast<KeyedListModel *>(tiles->get(t, QStringLiteral("lines")).value<QObject *>());
        for (int l = 0; lines && l < lines->count() && chip.isEmpty(); ++l)
            chip = findControl(lines->get(l, QStringLiteral("controls")).value<QObject *>(),
                               [&chipSelected](KeyedListModel *m, int i) {
                                   // Overwritten for each row tested; the search ends at the chip,
                                   // so the value left is the chip's own.
                                   chipSelected = m->get(i, QStringLiteral("selected")).toBool();
                                   return m->get(i, QStringLiteral("kind")).toString() == QLatin1String("filterChip");
                               });
    }
    std::vector<std::pair<QString, QVariant>> tapList;
    // Starts with the opposite of the present state, so that the first tap is a change too: a chip
    // that is off gets true, false, true, and an even number of taps leaves it off.
    for (int i = 0; i < taps; ++i)
        tapList.emplace_back(chip, QVariant(i % 2 == 0 ? !chipSelected : chipSelected));

    Driver driver(page, *window);
    bool started = false;
    // Queued to the application's thread, since frameSwapped comes from the render thread, where
    // the item tree must not be walked.
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        if (started)
            return;
        // Measure the whole page: its cells are built after the first frame.
        if (QQuickItem *row = findNamedItem(window->contentItem(), QStringLiteral("responsiveRow"));
            row && !row->property("complete").toBool())
            return;
        // Reached when the row reports that it is complete, or at the first frame if no item has
        // that name.
        started = true;
        // How much the page instantiates: every item, and those hidden.
        int items = 0, hidden = 0, layers = 0;
        // A std::function, because the lambda has to call itself by name.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            ++items;
            // isVisible() is also false below a hidden parent, so a hidden subtree counts in full.
            hidden += item->isVisible() ? 0 : 1;
            // Each layer is an offscreen texture rendered again when its content changes.
            if (auto *layer = item->property("layer").value<QObject *>(); layer && layer->property("enabled").toBool()) {
                ++layers;
                // Goes to stderr, as stdout carries the JSON lines only.
                std::fprintf(stderr, "layer: %s %s %gx%g visible=%d\n", item->metaObject()->className(),
                             qPrintable(item->objectName()), item->width(), item->height(), item->isVisible());
            }
            for (QQuickItem *c : item->childItems())
                walk(c);
        };
        // Starts one level up if the content item has a parent, so that its siblings are counted
        // too.
        walk(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem());
        // Items not in the window's tree: the contents of closed popups.
        QHash<QString, int> popups;
        for (QObject *o : window->findChildren<QObject *>()) {
            if (!o->inherits("QQuickPopup"))
                continue;
            // Summed by class: two popups of one class with 12 and 30 items print as 42.
            popups[QString::fromLatin1(o->metaObject()->className())] += int(o->findChildren<QQuickItem *>().size());
        }
        for (auto it = popups.cbegin(); it != popups.cend(); ++it)
            std::fprintf(stderr, "popup %s: %d items\n", qPrintable(it.key()), it.value());
        emitLine({{QStringLiteral("items"), items}, {QStringLiteral("hiddenItems"), hidden},
                  {QStringLiteral("layers"), layers},
                  {QStringLiteral("slider"), level}, {QStringLiteral("chip"), chip},
                  {QStringLiteral("width"), window->width()}, {QStringLiteral("height"), window->height()}});
        // Let images and the first layout settle before measuring.
        QTimer::singleShot(1000, &driver, [&] {
            // The second run starts from the callback of the first, because the driver holds the
            // state of one run at a time. The captured locals are still alive then, as main() is
            // inside app.exec().
            driver.run(QStringLiteral("drag"), drag, [&] {
                driver.run(QStringLiteral("chip"), tapList, [&] { app.quit(); });
            });
        });
    }, Qt::QueuedConnection);
    return app.exec();
}
