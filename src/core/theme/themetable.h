#pragma once
#include "core/palette.h"

#include <QObject>
#include <optional>

class PreferenceStore;

inline constexpr int kThemeCount = 18;

// A light Material theme with one primary swatch; the fallback has none.
struct Theme {
    int id = -1;
    std::optional<Swatch> primary;
};

// The theme of an id; an id outside the table gets the fallback theme.
Theme themeFor(int id);

// The theme's colour wherever it meets text: the fill under white text and
// icons (app bars, the drawer header, filled and count-down buttons, tabs, the
// floating button) and the colour of the theme's own text on white (the app
// bar's version box, outlined buttons). It is the primary swatch at the
// lightest shade from 500 on that keeps white readable (4.5:1); the blue, red,
// green, light-green and grey primaries do not.
QString themeFill(int themeId);
// The same rule for any swatch (a build card wears its character's colour).
QString readableShade(Swatch swatch);
// Text and icons on a fill: white where it reads (4.5:1), else dark.
QString textOn(const QString &fill);

// Holds the current theme id and persists it under "selectedThemeId".
class ThemeSwitcher : public QObject {
    Q_OBJECT
public:
    explicit ThemeSwitcher(PreferenceStore &prefs, QObject *parent = nullptr);
    int themeId() const { return m_id; }
    // Reads the stored id; an absent or unreadable value gives 0.
    void restore();
    // Rebuilds with the new theme first, then stores the id.
    void setThemeId(int id);

signals:
    void themeChanged(int id);

private:
    PreferenceStore &m_prefs;
    int m_id = 0;
};
