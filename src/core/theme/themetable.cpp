/*
 * Maps theme ids to primary swatches, derives colours that keep text readable, and keeps the
 * current id in step with the preference store. Colours are computed from the id on request, so
 * the switcher holds and announces only a number.
 */
#include "core/theme/themetable.h"

#include "core/platform/preferences.h"

#include <array>

namespace {
const QString kThemeKey = QStringLiteral("selectedThemeId");

// The position is the theme id that gets stored, so reordering rows changes what saved ids mean.
constexpr std::array<Swatch, kThemeCount> kThemes = {
    Swatch::Blue,   Swatch::Red,    Swatch::Blue,      Swatch::Purple, Swatch::Red,    Swatch::Blue,
    Swatch::Brown,  Swatch::Green,  Swatch::Brown,     Swatch::Purple, Swatch::Indigo, Swatch::Indigo,
    Swatch::Red,    Swatch::Indigo, Swatch::Indigo,    Swatch::Indigo, Swatch::LightGreen, Swatch::Grey,
};
} // namespace

Theme themeFor(int id)
{
    if (id < 0 || id >= kThemeCount)
        return {};
    return {id, kThemes[size_t(id)]};
}

QString readableShade(Swatch swatch)
{
    // Tries 500 to 800; 900 is the last resort and is returned without a contrast check.
    for (int shade = 500; shade < 900; shade += 100) {
        const QString fill = swatchColor(swatch, shade);
        if (contrastRatio(fill, kWhite) >= 4.5)
            return fill;
    }
    return swatchColor(swatch, 900);
}

QString themeFill(int themeId)
{
    return readableShade(themeFor(themeId).primary.value_or(Swatch::Blue));
}

QString textOn(const QString &fill)
{
    // Material's dark text (grey 900) where white fails; black when even that
    // falls short.
    static const QString dark = swatchColor(Swatch::Grey, 900);
    if (contrastRatio(fill, kWhite) >= 4.5)
        return kWhite;
    return contrastRatio(fill, dark) >= 4.5 ? dark : kBlack;
}

ThemeSwitcher::ThemeSwitcher(PreferenceStore &prefs, QObject *parent)
    : QObject(parent), m_prefs(prefs)
{
}

void ThemeSwitcher::restore()
{
    // A stored number outside the table, such as 99, is kept as the id, and themeFor answers it
    // with the fallback.
    int id = 0;
    if (const auto stored = m_prefs.value(kThemeKey)) {
        bool ok = false;
        const int v = stored->toInt(&ok);
        if (ok)
            id = v;
    }
    if (id != m_id) {
        m_id = id;
        emit themeChanged(m_id);
    }
}

void ThemeSwitcher::setThemeId(int id)
{
    // Compared before m_id is overwritten, and m_id is set before the signal so that slots calling
    // themeId() see the new id.
    const bool changed = id != m_id;
    m_id = id;
    if (changed)
        emit themeChanged(m_id);
    // Stored even when the id is unchanged, so picking 0 replaces an unreadable value that restore
    // read as 0.
    m_prefs.setValue(kThemeKey, QString::number(id));
}
