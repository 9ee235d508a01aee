#pragma once
#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

class QQmlEngine;
class QJSEngine;

// One icon the app uses: its Material Design name, the font's code point, and
// whether it points somewhere (those mirror in right-to-left layouts).
struct IconName {
    QStringView name;
    char16_t codepoint;
    bool directional;
};

// Every icon name the QML uses; the names are the icon font's own, so a new one
// can be looked up in the font's list. Keep to the names in this table.
inline constexpr int kIconCount = 31;
extern const std::array<IconName, kIconCount> IconNames;

const IconName *iconName(QStringView name);

// The embedded icon font and its licence, in the QML module's resources.
inline constexpr char kIconFontPath[] = ":/Lumivane/iconfont/MaterialIcons-Regular.ttf";
inline constexpr char kIconFontLicencePath[] = ":/Lumivane/iconfont/LICENSE-Apache-2.0";

// QML's view of the table: Icons.glyph("link"), Icons.family. Loads the font
// once, on first use.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    static Icons *create(QQmlEngine *, QJSEngine *);
    // The font family; empty when the embedded font could not be loaded.
    static QString family();
    // The glyph's text; empty (and one console line) for a name not in the table.
    Q_INVOKABLE QString glyph(const QString &name) const;
    Q_INVOKABLE bool directional(const QString &name) const;

private:
    Icons() = default;
};
