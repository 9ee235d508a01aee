/*
 * Fills one list model with weapons and one with artifact sets from the host's state and
 * translations, and turns a chosen key into a state change. Rows are built on load and after each
 * rebuild while the shown count is above zero, so every load needs a matching unload. A choice
 * goes only to the host; the lists change when a rebuild or the next load fills them again.
 */
#include "equipmentpickers.h"

#include "core/models/keyedlistmodel.h"
#include "core/weapon/weaponstatcontrol.h"
#include "equipment/pickers/pickerviews.h"
#include "equipment/sets/artifactstatcontrol.h"
#include "statehost.h"

namespace {
// optionRows fills the values by position, so label and image must keep this order in both places.
const QStringList kOptionRoles{QStringLiteral("label"), QStringLiteral("image")};

std::vector<KeyedRow> optionRows(const PickerView &view)
{
    std::vector<KeyedRow> rows;
    rows.reserve(view.options.size());
    for (const PickerOption &o : view.options)
        rows.push_back({o.id, {o.label, o.image}});
    return rows;
}
} // namespace

EquipmentPickers::EquipmentPickers(StateHost &host)
    : m_host(host), m_weapons(new KeyedListModel(kOptionRoles, this)), m_sets(new KeyedListModel(kOptionRoles, this))
{
    setObjectName(QStringLiteral("pickers"));
    // Only a shown picker's options are kept up to date.
    m_host.onRebuilt(this, [this] {
        if (m_shown > 0)
            fill(m_host.state(), m_host.translations());
    });
}

QObject *EquipmentPickers::weapons() const
{
    return m_weapons;
}

QObject *EquipmentPickers::sets() const
{
    return m_sets;
}

void EquipmentPickers::load()
{
    // A count, not a flag: with two pickers shown, closing one leaves 1 and the other keeps
    // refreshing.
    ++m_shown;
    fill(m_host.state(), m_host.translations());
}

void EquipmentPickers::unload()
{
    // Stops at 0, because an unmatched unload reaching -1 would make the next load end at 0 and
    // miss its rebuilds.
    m_shown = std::max(0, m_shown - 1);
}

void EquipmentPickers::fill(const MyHomePageState &state, const Translations &tr)
{
    const PickerView weapons = weaponPickerView(state, tr);
    const PickerView setsA = artifactSetPickerView(u"A", tr);
    const PickerView setsB = artifactSetPickerView(u"B", tr);
    // Both slots list the same options; only the titles differ.
    m_weapons->setRows(optionRows(weapons));
    m_sets->setRows(optionRows(setsA));
    // The three titles share one signal, so a change in any of them announces all, and an
    // unchanged fill announces none.
    if (weapons.title != m_weaponTitle || setsA.title != m_setTitleA || setsB.title != m_setTitleB) {
        m_weaponTitle = weapons.title;
        m_setTitleA = setsA.title;
        m_setTitleB = setsB.title;
        emit titlesChanged();
    }
}

void EquipmentPickers::chooseWeapon(const QString &weaponId)
{
    m_host.setState([weaponId](MyHomePageState &s) { weaponstatcontrol(s, weaponId); });
}

void EquipmentPickers::chooseSet(const QString &slot, const QString &setKey)
{
    m_host.setState([slot, setKey](MyHomePageState &s) { artifactstatcontrol(s, slot, setKey); });
}
