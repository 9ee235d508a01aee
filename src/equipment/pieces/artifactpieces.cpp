/*
 * Supplies the fixed descriptions of the five artifact pieces, either all together or one by
 * number. The position in the array is the piece number minus one, and both artifactPiece and the
 * picture lookup index by that rule.
 */
#include "equipment/pieces/artifactpieces.h"

const std::array<ArtifactPiece, 5> &artifactPieces()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<ArtifactPiece, 5> pieces{{
        {1, QStringLiteral("Flower:"), QStringLiteral("images/Icon_Flower_of_Life.png"), QStringLiteral("HP"), {},
         QStringLiteral("fstar"), QStringLiteral("flv")},
        {2, QStringLiteral("Plume:"), QStringLiteral("images/Icon_Plume_of_Death.png"), QStringLiteral("ATK"), {},
         QStringLiteral("pstar"), QStringLiteral("plv")},
        {3, QStringLiteral("Sands:"), QStringLiteral("images/Icon_Sands_of_Eon.png"), {},
         QStringLiteral("artifact3mainstatcat"), QStringLiteral("sstar"), QStringLiteral("slv")},
        {4, QStringLiteral("Goblet:"), QStringLiteral("images/Icon_Goblet_of_Eonothem.png"), {},
         QStringLiteral("artifact4mainstatcat"), QStringLiteral("gstar"), QStringLiteral("glv")},
        {5, QStringLiteral("Circlet:"), QStringLiteral("images/Icon_Circlet_of_Logos.png"), {},
         QStringLiteral("artifact5mainstatcat"), QStringLiteral("cstar"), QStringLiteral("clv")},
    }};
    return pieces;
}

std::optional<ArtifactPiece> artifactPiece(int number)
{
    if (number < 1 || number > 5)
        return std::nullopt;
    // Hands out a copy: number 5 reads index 4, the circlet.
    return artifactPieces()[size_t(number - 1)];
}
