#pragma once
#include "core/pictures/picturedesign.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The picture rules: which of our drawings stands for each image key the
// game tables, the cards and the online pages name.

// The drawing for an image key ("images/ganyu.png"); nothing for a key no
// table names. A query or fragment after the key is ignored.
std::optional<PictureDesign> pictureFor(QStringView imageKey);

// Every image key the game tables, the cards and the online pages name.
QStringList pictureKeys();

// The showcase service's logo strip and the launcher icons.
inline const QString kShowcaseLogoKey = QStringLiteral("images/showcase.png");
QStringList launcherIconKeys();
