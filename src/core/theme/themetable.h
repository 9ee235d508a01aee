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

// The fill of the filled buttons (actions row, floating button) under white
// text and icons: the theme's primary swatch at the lightest shade from 500 on
// that keeps white readable (4.5:1), as the pale accent of the green themes
// does not.
QString buttonFill(int themeId);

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
