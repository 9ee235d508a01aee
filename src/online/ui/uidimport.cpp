/*
 * Joins the import dialog to the page state held by PageController. Typed text goes into the state
 * through setState(), and the field, the cards and the hint are read back from it. Fetching a
 * profile and applying a character are left to the showcase functions, which get callbacks into
 * the controller. When the controller says it has rebuilt, refresh() fills the cards again and
 * raises changed().
 */
#include "uidimport.h"

#include "core/models/keyedlistmodel.h"
#include "core/theme/themetable.h"
#include "online/showcase/showcase.h"
#include "pagecontroller.h"

UidImport::UidImport(QObject *parent)
    : QObject(parent), m_cards(new KeyedListModel({QStringLiteral("slot"), QStringLiteral("picture")}, this)),
      m_tries(new ShowcaseTries(this))
{
    if (PageController *pc = PageController::instance()) {
        connect(pc, &PageController::rebuilt, this, &UidImport::refresh);
        // The first filling cannot wait for a rebuild, which may not come while the dialog is
        // open.
        refresh();
    }
}

QString UidImport::uidText() const
{
    const PageController *pc = PageController::instance();
    return pc ? pc->state().uidcontroller : QString();
}

QObject *UidImport::cards() const
{
    return m_cards;
}

bool UidImport::hintVisible() const
{
    // Only over cards: a profile that offered none leaves nothing to tap.
    const PageController *pc = PageController::instance();
    return pc && pc->state().uiddata && !showcaseCards(pc->state()).empty();
}

QString UidImport::hintColor() const
{
    // The theme's dark primary: shade 700 of its swatch.
    PageController *pc = PageController::instance();
    // Without a controller theme 0 is used, and a theme that names no primary counts as blue.
    const Theme theme = themeFor(pc ? pc->theme().themeId() : 0);
    return swatchColor(theme.primary.value_or(Swatch::Blue), 700);
}

void UidImport::refresh()
{
    const PageController *pc = PageController::instance();
    if (!pc)
        return;
    std::vector<KeyedRow> rows;
    for (const ShowcaseCard &card : showcaseCards(pc->state()))
        rows.push_back({QString::number(card.slot), {card.slot, card.icon}});
    m_cards->setRows(std::move(rows));
    emit changed();
}

void UidImport::open()
{
    PageController *pc = PageController::instance();
    if (!pc)
        return;
    // Not a change the page shows: no rebuild, only the dialog reads it.
    openuidimport(pc->state(), pc->preferences());
    // The state was handed over directly, not through setState(), so the dialog is told here to
    // read it again.
    refresh();
}

QString UidImport::filterUid(const QString &text) const
{
    return filterUidInput(text);
}

void UidImport::editUid(const QString &text)
{
    PageController *pc = PageController::instance();
    // The same text again makes no state change, so a field that echoes the value it was just
    // given causes no further round.
    if (!pc || text == pc->state().uidtext)
        return;
    pc->setState([text](MyHomePageState &s) {
        // Both are written together: importTap() reads uidtext, while uidText() gives the field
        // uidcontroller.
        s.uidtext = text;
        s.uidcontroller = text;
    });
}

int UidImport::importTap(bool busy)
{
    PageController *pc = PageController::instance();
    if (!pc)
        return 0;
    // The callbacks hold the controller and not this object, so they do not reach into the dialog.
    ShowcaseHost host;
    host.setState = [pc](const std::function<void(MyHomePageState &)> &fn) { pc->setState(fn); };
    host.showSnack = [pc](const QString &text, const QString &kind) { return pc->showSnack(text, kind); };
    host.hideSnack = [pc](int serial) { pc->withdrawSnack(serial); };
    host.showFailure = [pc](const QString &text) {
        // Failures carry the "showcase" tag, so hideFailures can withdraw them together; hideSnack
        // takes back a single bar by its serial.
        pc->showSnack(text, QStringLiteral("error"), QStringLiteral("showcase"));
    };
    host.hideFailures = [pc] { pc->withdrawSnacks(QStringLiteral("showcase")); };
    host.tr = [pc](const QString &key) { return pc->tr(key); };
    ShowcaseFetchConfig config = ShowcaseFetchConfig::fromAppConfig(pc->platform());
    // The controller's address replaces the one that came with the app config.
    config.baseUrl = pc->showcaseUrl();
    return fetchuiddata(pc->network(), pc->preferences(), config, pc->state().uidtext, busy, *m_tries, host);
}

void UidImport::abandon()
{
    m_tries->abandon();
}

void UidImport::applySlot(int slot)
{
    PageController *pc = PageController::instance();
    if (!pc)
        return;
    pc->setState([pc, slot](MyHomePageState &s) {
        // Copies: the tap reads the slots and the reply as they are now.
        const UidCharacterSlots characters = s.uidcharacters;
        const auto reply = s.uiddata;
        // The theme id belongs to the controller's theme and not to the state, so it is set
        // through a callback.
        setpanelfromuid(s, characters, slot, reply, [pc](int id) { pc->theme().setThemeId(id); });
    });
}
