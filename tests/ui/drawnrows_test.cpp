#include "core/bars/bars.h"
#include "core/data/roster.h"
#include "equipment/pieces/artifactpieces.h"
#include "equipment/sets/artifactstatcontrol.h"
#include "main_screen/panels/cards.h"
#include "main_screen/panels/damagepanels.h"
#include "main_screen/panels/damageplus.h"
#include "main_screen/panels/reactionpanel.h"
#include "main_screen/panels/statpanels.h"
#include "pagecontroller.h"
#include "pagetaps.h"
#include "qmlharness.h"
#include "testregistry.h"

#include <QColor>
#include <QHash>
#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <memory>

namespace {

// What the page draws, by objectName (shown items only), held against what
// the view models publish: each difference is one line of `faults`.
class DrawnRows {
public:
    explicit DrawnRows(QQuickItem *root) { collect(root); }

    QStringList faults;

    // The one shown item of that name; a fault when there is none or several.
    QQuickItem *item(const QString &name)
    {
        m_accounted.insert(name);
        const QList<QQuickItem *> found = m_items.value(name);
        if (found.size() == 1)
            return found.first();
        fault(name, found.isEmpty() ? QStringLiteral("not drawn") : QStringLiteral("drawn %1 times").arg(found.size()));
        return nullptr;
    }

    // A name that stands for no value of its own (a header, a column).
    void account(const QString &name) { m_accounted.insert(name); }

    // A name that must not be shown now.
    void absent(const QString &name)
    {
        m_accounted.insert(name);
        if (m_items.contains(name))
            fault(name, QStringLiteral("shown, published empty"));
    }

    QQuickItem *text(const QString &name, const QString &want)
    {
        QQuickItem *i = item(name);
        if (i) {
            // A card's line may carry an invisible word joiner where it wraps.
            const QString drawn = i->property("text").toString().remove(QChar(0x2060));
            if (drawn != want)
                fault(name, QStringLiteral("text \"%1\", published \"%2\"").arg(drawn, want));
        }
        return i;
    }

    QQuickItem *text(const QString &name, const QString &want, const QString &colour)
    {
        QQuickItem *i = text(name, want);
        if (i)
            sameColour(name, i->property("color"), colour);
        return i;
    }

    // A bar: its length on screen and the colour it is filled with.
    QQuickItem *bar(const QString &name, const QString &colour, double length, const QString &kind = QStringLiteral("solid"))
    {
        QQuickItem *b = item(name);
        if (!b)
            return nullptr;
        if (std::abs(b->width() - length) > 1e-9)
            fault(name, QStringLiteral("length %1, published %2").arg(b->width()).arg(length));
        if (b->property("kind").toString() != kind)
            fault(name, QStringLiteral("kind %1, published %2").arg(b->property("kind").toString(), kind));
        sameColour(name, fillOf(b), colour);
        return b;
    }

    void sameColour(const QString &name, const QVariant &drawn, const QString &want)
    {
        const QColor c = drawn.value<QColor>();
        if (!c.isValid() || c != QColor(want))
            fault(name, QStringLiteral("colour %1, published %2").arg(c.name(), want));
    }

    // `first` stands before `second` in reading order: above it, or on the
    // same line to its left.
    void readsBefore(const QString &what, QQuickItem *first, QQuickItem *second)
    {
        if (!first || !second)
            return;
        const QRectF a = sceneRect(first), b = sceneRect(second);
        const bool sameLine = std::abs(a.top() - b.top()) < 0.5;
        if (sameLine ? a.right() > b.left() + 0.5 : a.top() > b.top())
            fault(what, QStringLiteral("%1 does not read before %2").arg(first->objectName(), second->objectName()));
    }

    // Every shown item under these name prefixes stands for a published row.
    void nothingElse(const QStringList &prefixes)
    {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            for (const QString &prefix : prefixes)
                if (it.key().startsWith(prefix) && !m_accounted.contains(it.key()))
                    fault(it.key(), QStringLiteral("drawn, but no published row"));
    }

    static QRectF sceneRect(const QQuickItem *i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); }

private:
    void fault(const QString &name, const QString &what) { faults.append(name + u' ' + what); }

    // The colour a bar is filled with: its diagonal shape's, or its own.
    static QVariant fillOf(QQuickItem *bar)
    {
        for (QQuickItem *child : bar->childItems())
            if (child->isVisible() && child->inherits("QQuickShape"))
                return child->property("colour");
        return bar->inherits("QQuickRectangle") ? bar->property("color") : QVariant();
    }

    void collect(QQuickItem *item)
    {
        if (!item->isVisible())
            return;
        if (!item->objectName().isEmpty())
            m_items[item->objectName()].append(item);
        for (QQuickItem *child : item->childItems())
            collect(child);
    }

    QHash<QString, QList<QQuickItem *>> m_items;
    QSet<QString> m_accounted;
};

// A damage block: the label, each of the three values in its own place after
// its caption, and each bar as long as its own value; the bars painted crit,
// expectation, non-crit, so a shorter one is never hidden under a longer.
void checkBlock(DrawnRows &d, const QString &name, const DamageBlock &b, const DamageBlockCaptions &captions)
{
    d.item(name);
    d.text(name + QStringLiteral(":label"), b.label, b.labelColour);
    struct Place {
        const char *part;
        const DamageValue &value;
        const QString &caption;
    };
    const Place places[] = {{"nc", b.nc, captions.nonCrit}, {"exp", b.exp, captions.expectation}, {"c", b.c, captions.crit}};
    QQuickItem *before = nullptr;
    QList<QQuickItem *> bars;
    for (const Place &p : places) {
        const QString at = name + u':' + QLatin1String(p.part);
        QQuickItem *caption = d.text(at + QStringLiteral("Caption"), p.caption);
        QQuickItem *value = d.text(at, p.value.text, p.value.colour);
        d.readsBefore(at, caption, value);
        d.readsBefore(at, before, caption);
        before = value;
        bars.append(d.bar(at + QStringLiteral("bar"), p.value.colour, drawnBarLength(p.value.length)));
    }
    if (bars.contains(nullptr))
        return;
    const QList<QQuickItem *> siblings = bars.first()->parentItem()->childItems();
    const auto paintedOver = [&](QQuickItem *a, QQuickItem *b) {
        return a->z() != b->z() ? a->z() > b->z() : siblings.indexOf(a) > siblings.indexOf(b);
    };
    const QRectF nc = DrawnRows::sceneRect(bars[0]);
    for (int i = 1; i < 3; ++i)
        if (DrawnRows::sceneRect(bars[i]).topLeft() != nc.topLeft() || !paintedOver(bars[i - 1], bars[i]))
            d.faults.append(bars[i]->objectName() + QStringLiteral(" not stacked under ") + bars[i - 1]->objectName());
}

void checkDamageItems(DrawnRows &d, const std::vector<DamagePanelItem> &items, const DamageBlockCaptions &captions)
{
    for (const DamagePanelItem &item : items) {
        switch (item.kind) {
        case DamagePanelItem::Kind::Block:
            checkBlock(d, QStringLiteral("damageBlock:") + item.key, item.block, captions);
            break;
        case DamagePanelItem::Kind::Tile: {
            const QString tile = QStringLiteral("damageTile:") + item.key;
            if (QQuickItem *t = d.item(tile); t && !t->property("expanded").toBool())
                d.faults.append(tile + QStringLiteral(" closed"));
            d.account(tile + QStringLiteral(":header"));
            d.account(tile + QStringLiteral(":body"));
            checkBlock(d, QStringLiteral("damageBlock:") + item.key, item.block, captions);
            for (std::size_t i = 0; i < item.titleBelow.size(); ++i)
                checkBlock(d, QStringLiteral("damageBlock:%1/title%2").arg(item.key).arg(i + 1), item.titleBelow[i],
                           captions);
            checkDamageItems(d, item.children, captions);
            break;
        }
        case DamagePanelItem::Kind::Text: {
            const QString name = QStringLiteral("damageText:") + item.key;
            d.account(name);
            d.text(name + QStringLiteral(":text"), item.text);
            d.bar(name + QStringLiteral(":bar"), item.barColour, drawnBarLength(item.barLength));
            break;
        }
        case DamagePanelItem::Kind::Gap:
            break;
        }
    }
}

void checkReactions(DrawnRows &d, const std::vector<ReactionBlock> &blocks)
{
    for (const ReactionBlock &block : blocks) {
        const QString name = QStringLiteral("reaction:") + block.key;
        d.text(name + QStringLiteral(":label"), block.label);
        for (const ReactionLine &line : block.lines) {
            const QString at = name + u':' + line.key;
            QQuickItem *caption = d.text(at + QStringLiteral(":caption"), line.caption);
            d.readsBefore(at, caption, d.text(at, line.value, line.colour));
            d.bar(QStringLiteral("reactionBar:") + block.key + u':' + line.key, line.colour, line.length);
        }
    }
}

// A stat section: the sum line, each legend entry (colour, label above its
// value) in order, and each bar row's segments end to end in order.
void checkSections(DrawnRows &d, const StatPanel &panel)
{
    for (const StatSection &s : panel.sections) {
        const QString sumLine = QStringLiteral("sumline:") + s.key;
        if (s.sumLine.isEmpty()) // hidden, leaving no gap
            d.absent(sumLine);
        else
            d.text(sumLine, s.sumLine);
        QQuickItem *before = nullptr;
        for (const LegendPart &part : s.legend) {
            const QString name = QStringLiteral("legend:%1:%2").arg(s.key, part.key);
            QQuickItem *entry = d.item(name);
            if (QQuickItem *square = d.item(name + QStringLiteral(":square")))
                d.sameColour(name + QStringLiteral(":square"), square->property("color"), part.row.colour);
            d.readsBefore(name, d.text(name + QStringLiteral(":label"), part.row.label),
                          d.text(name + QStringLiteral(":value"), part.row.value));
            d.readsBefore(name, before, entry);
            before = entry;
        }
        for (const std::vector<BarPart> &row : s.barRows) {
            QQuickItem *previous = nullptr;
            for (const BarPart &part : row) {
                QQuickItem *bar = d.bar(QStringLiteral("statbar:%1:%2").arg(s.key, part.key), part.bar.colour,
                                        part.bar.length, barKindName(part.kind));
                if (bar && previous && bar->width() > 0) {
                    const QRectF a = DrawnRows::sceneRect(previous), b = DrawnRows::sceneRect(bar);
                    if (std::abs(a.right() - b.left()) > 0.5 || a.top() != b.top())
                        d.faults.append(bar->objectName() + QStringLiteral(" not right after ") + previous->objectName());
                }
                // A row does not place an empty bar: it draws nothing anywhere.
                if (bar && bar->width() > 0)
                    previous = bar;
            }
        }
    }
}

void checkSummaryCards(DrawnRows &d, const MyHomePageState &s, const Translate &tr)
{
    for (const ArtifactPiece &piece : artifactPieces()) {
        const PieceView view = pieceView(s, piece.number, tr);
        const QString name = QStringLiteral("summary") + QString::number(piece.number);
        if (QQuickItem *card = d.item(name); card && card->property("sentence").toBool() != view.summaryIsPrompt)
            d.faults.append(name + (view.summaryIsPrompt ? QStringLiteral(" a prompt, not drawn as a sentence")
                                                         : QStringLiteral(" sub stats, drawn as a sentence")));
        d.account(name + QStringLiteral(":lines"));
        QQuickItem *before = nullptr;
        for (int i = 0; i < view.summary.size(); ++i) {
            QQuickItem *line = d.text(QStringLiteral("%1:line%2").arg(name).arg(i), view.summary.at(i));
            d.readsBefore(name, before, line);
            before = line;
        }
    }
}

// The artifact box's two set cards, each with its own slot's picture.
void checkSetCards(DrawnRows &d, const MyHomePageState &s, const Translate &tr)
{
    const EquipmentCardsView view = equipmentCardsView(s, tr);
    for (const auto &[name, image] : {std::pair(QStringLiteral("setCardA:picture"), view.setAImage),
                                      std::pair(QStringLiteral("setCardB:picture"), view.setBImage)}) {
        QQuickItem *card = d.item(name);
        if (!card)
            continue;
        QUrl drawn;
        for (QQuickItem *child : card->childItems())
            if (child->isVisible() && child->inherits("QQuickImage"))
                drawn = child->property("source").toUrl();
        if (drawn.host() != QLatin1String("assets") || drawn.path(QUrl::FullyDecoded) != u'/' + image)
            d.faults.append(name + QStringLiteral(" picture %1, published %2").arg(drawn.toString(), image));
    }
}

// Every difference between the drawn page and the published rows.
QStringList drawnAgainstPublished(QmlHarness &h)
{
    const MyHomePageState &s = h.page->state();
    const Translations &translations = h.page->translations();
    DrawnRows d(h.window()->contentItem());

    const DamagePanels panels = damagePanels(s, translations);
    checkDamageItems(d, panels.normal.items, panels.captions);
    checkDamageItems(d, panels.skill.items, panels.captions);
    if (panels.burst)
        checkDamageItems(d, panels.burst->items, panels.captions);
    checkReactions(d, panels.reactions);

    for (const StatPanel &panel : {basicPanel(s, translations), critPanel(s, translations),
                                   damageplusPanel(s, translations), reactionPanel(s, translations)})
        checkSections(d, panel);

    const Translate tr = [&translations](const QString &key) { return translations.tr(key); };
    checkSummaryCards(d, s, tr);
    checkSetCards(d, s, tr);

    d.nothingElse({QStringLiteral("damageTile:"), QStringLiteral("damageBlock:"), QStringLiteral("damageText:"),
                   QStringLiteral("reaction:"), QStringLiteral("reactionBar:"), QStringLiteral("sumline:"),
                   QStringLiteral("legend:"), QStringLiteral("statbar:"), QStringLiteral("summary")});
    return d.faults;
}

// The group tiles of the panels, top level first.
void collectTiles(const std::vector<DamagePanelItem> &items, QStringList &keys)
{
    for (const DamagePanelItem &item : items)
        if (item.kind == DamagePanelItem::Kind::Tile) {
            keys.append(item.key);
            collectTiles(item.children, keys);
        }
}

} // namespace

// Every damage block, stat row and summary card the main page draws, for each
// character with all its tiles opened, held against the rows its view models
// publish: every text, colour and bar length, each value in its own place.
class DrawnRowsTest : public QObject {
    Q_OBJECT
private slots:
    void drawnRowsAreThePublishedRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("character");
        // Width first: the rows of one width share a page and switch characters on it.
        for (int width : {412, 1920})
            for (const RosterEntry &entry : CharacterRoster)
                QTest::addRow("%d %s", width, qPrintable(entry.key.toString())) << width << entry.key.toString();
    }

    void drawnRowsAreThePublishedRows()
    {
        QFETCH(int, width);
        QFETCH(QString, character);
        QmlHarness &h = pageAt(width);
        QVERIFY(h.window());
        h.clearWarnings();
        h.page->selectcharacter(character);
        QTRY_COMPARE(h.page->state().currentcharacter, character);

        // Open every tile by its header, as a player would.
        const DamagePanels panels = damagePanels(h.page->state(), h.page->translations());
        QStringList tiles;
        collectTiles(panels.normal.items, tiles);
        collectTiles(panels.skill.items, tiles);
        if (panels.burst)
            collectTiles(panels.burst->items, tiles);
        for (const QString &key : std::as_const(tiles)) {
            const QString name = QStringLiteral("damageTile:") + key;
            NEED(tile, h, name);
            NEED(header, h, name + QStringLiteral(":header"));
            if (!tile->property("expanded").toBool()) {
                scrollToItem(header);
                QTRY_VERIFY(header->height() > 0);
                clickCentre(h, header);
                QTRY_VERIFY2(tile->property("expanded").toBool(), qPrintable(name));
            }
        }
        QVERIFY(h.buildLaterPanels());

        // Bars that changed length run to it over half a second.
        QStringList faults;
        const bool same = QTest::qWaitFor([&] { return (faults = drawnAgainstPublished(h)).isEmpty(); }, LUMIVANE_TRY_MS);
        QVERIFY2(same, qPrintable(faults.mid(0, 20).join(u'\n')));
        QVERIFY_NO_QML_WARNINGS(h);
    }

    void cleanupTestCase() { m_page.reset(); }

private:
    // One page per width: loaded for the first row of the width.
    QmlHarness &pageAt(int width)
    {
        if (!m_page || m_width != width) {
            m_page.reset();
            m_page = std::make_unique<QmlHarness>();
            m_width = width;
            if (!m_page->load() || !resizePage(*m_page, width, width > 1000 ? 1080 : 915)) {
                m_page->engine.reset();
                return *m_page;
            }
            // Sub stats on four pieces, every line different, so a card that
            // shows its lines out of order, or another card's, shows it; the
            // fifth keeps its prompt. Two sets, so a slot that draws the
            // other's picture shows it. A negative manual bonus, a legend
            // entry with no bar to draw.
            m_page->page->setState([](MyHomePageState &s) {
                s.artifactAselect = QStringLiteral("reminiscenceofshime");
                s.artifactBselect = QStringLiteral("deepwood");
                artifactstatcontrol(s);
                s.manualDMGpercentOn = true;
                s.manualDMGpercent = -12;
                s.stat1CRpercentOn = s.stat1CDpercentOn = s.stat1atkOn = true;
                s.stat1CRpercent = 10.5, s.stat1CDpercent = 21.8, s.stat1atk = 33;
                s.stat2EMOn = s.stat2ERpercentOn = true;
                s.stat2EM = 42, s.stat2ERpercent = 11.7;
                s.stat3atkpercentOn = s.stat3hpOn = s.stat3defpercentOn = s.stat3CDpercentOn = true;
                s.stat3atkpercent = 5.8, s.stat3hp = 269, s.stat3defpercent = 7.3, s.stat3CDpercent = 14.0;
                s.stat4hppercentOn = s.stat4defOn = true;
                s.stat4hppercent = 9.9, s.stat4def = 23;
            });
        }
        return *m_page;
    }

    std::unique_ptr<QmlHarness> m_page;
    int m_width = 0;
};

LUMIVANE_TEST(DrawnRowsTest)
#include "drawnrows_test.moc"
