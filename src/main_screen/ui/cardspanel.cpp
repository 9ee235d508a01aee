/*
 * Publishes the character card, weapon card and artifact pieces to QML as three list models plus a
 * list of texts. Each refresh asks the card functions for views and control descriptors, turns
 * them into rows and hands these to the models, which live as long as the panel. The control table
 * is passed along on the way, so that later touches can be resolved by id.
 */
#include "cardspanel.h"

#include "core/models/keyedlistmodel.h"
#include "main_screen/panels/cards.h"

namespace {
// The values of a piece row in refresh follow this order position by position, so a role added
// here needs its value at the same place there.
const QStringList kPieceRoles{QStringLiteral("piece"),         QStringLiteral("name"),     QStringLiteral("icon"),
                              QStringLiteral("tapId"),         QStringLiteral("fixedMainStat"),
                              QStringLiteral("mainStat"),      QStringLiteral("mainStatSizes"),
                              QStringLiteral("sliders"),       QStringLiteral("summary"),
                              QStringLiteral("summaryIsPrompt")};
} // namespace

CardsPanel::CardsPanel(QObject *parent)
    : PanelPublisher(parent), m_characterSliders(new KeyedListModel(controlRoles(), this)),
      m_weaponSliders(new KeyedListModel(controlRoles(), this)), m_pieces(new KeyedListModel(kPieceRoles, this))
{
    m_pieces->setChildRoles(QStringLiteral("mainStat"), controlRoles());
    m_pieces->setChildRoles(QStringLiteral("sliders"), controlRoles());
}

QObject *CardsPanel::characterSliders() const
{
    return m_characterSliders;
}

QObject *CardsPanel::weaponSliders() const
{
    return m_weaponSliders;
}

QObject *CardsPanel::pieces() const
{
    return m_pieces;
}

void CardsPanel::refresh(const MyHomePageState &state, const Translations &translations, ControlTable &controls)
{
    const Translate tr = [&translations](const QString &key) { return translations.tr(key); };

    m_characterSliders->setRows(controlRows(characterCardControls(), state, tr, controls));
    m_weaponSliders->setRows(controlRows(weaponCardControls(), state, tr, controls));

    std::vector<KeyedRow> pieces;
    for (const ArtifactPiece &p : artifactPieces()) {
        const PieceView view = pieceView(state, p.number, tr);
        const ControlDescriptor tap = pieceIconControl(p.number);
        // The icon is not a control row, so its descriptor is recorded by hand; a tap is looked up
        // by this id.
        controls.record(tap);

        KeyedRows sliders;
        KeyedRows mainStat;
        // Splits one control list in two: rows whose first value is dropDown go to the main stat,
        // the rest to the sliders, both keeping their order.
        for (KeyedRow &row : controlRows(pieceControls(p.number), state, tr, controls)) {
            const bool dropDown = row.values.value(0).toString() == QLatin1String("dropDown");
            (dropDown ? mainStat : sliders).rows.push_back(std::move(row));
        }
        QVariantList sizes;
        for (int size : view.mainStatPointSizes)
            sizes.append(size);
        pieces.push_back({QStringLiteral("piece") + QString::number(p.number),
                          {view.piece, view.name, view.icon, tap.id, view.fixedMainStat,
                           QVariant::fromValue(mainStat), sizes, QVariant::fromValue(sliders), view.summary,
                           view.summaryIsPrompt}});
    }
    m_pieces->setRows(std::move(pieces));

    const CharacterCardView character = characterCardView(state, tr);
    const EquipmentCardsView equipment = equipmentCardsView(state, tr);
    const QStringList texts{character.splashImage, character.elementIcon, character.name,  equipment.weaponImage,
                            equipment.setAImage,   equipment.setBImage,   equipment.setLabel};
    // The getters read m_texts by index, so the order above is fixed. Comparing the whole list
    // gives at most one signal per refresh.
    if (texts != m_texts) {
        m_texts = texts;
        emit changed();
    }
}
