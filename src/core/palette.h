#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

// The Material colour palette: every swatch with shades 50..900 and, where the
// swatch has them, accents 100/200/400/700. Colours are "#RRGGBB" texts so
// logic stays free of GUI types and QML can bind them directly.
enum class Swatch {
    Red, Pink, Purple, DeepPurple, Indigo, Blue, LightBlue, Cyan, Teal, Green,
    LightGreen, Lime, Yellow, Amber, Orange, DeepOrange, Brown, Grey, BlueGrey,
};

// shade: 50, 100, ..., 900. Unknown shades give the 500 shade.
QString swatchColor(Swatch swatch, int shade = 500);
// accent: 100, 200, 400, 700. Swatches without accents (brown, grey, blue grey)
// give their 500 shade.
QString accentColor(Swatch swatch, int accent = 200);
std::optional<Swatch> swatchByName(QStringView name);
// WCAG contrast ratio of two "#RRGGBB" colours, from 1 (same) to 21.
double contrastRatio(const QString &a, const QString &b);
QString swatchName(Swatch swatch);

inline const QString kBlack = QStringLiteral("#000000");
inline const QString kWhite = QStringLiteral("#FFFFFF");
