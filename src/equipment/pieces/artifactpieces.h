#pragma once
#include <QString>
#include <array>
#include <optional>

// The five artifact pieces with their pictures and the fields their card
// controls bind to.

// One artifact piece; number 1 flower, 2 plume, 3 sands, 4 goblet, 5 circlet.
struct ArtifactPiece {
    int number;
    QString nameKey;        // "Flower:"
    QString icon;           // asset path
    QString fixedMainStat;  // key of the flower's and plume's fixed main stat; empty otherwise
    QString mainStatField;  // the drop-down's field; empty for the flower and plume
    QString starField;
    QString levelField;
};

const std::array<ArtifactPiece, 5> &artifactPieces();
std::optional<ArtifactPiece> artifactPiece(int number);
