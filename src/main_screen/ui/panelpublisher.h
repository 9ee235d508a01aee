#pragma once
#include "core/i18n/localization.h"
#include "main_screen/panels/controlrows.h"

#include <QObject>

struct MyHomePageState;

// One published part of the page (a card, a panel): turns the finished state
// into its view models on every rebuild. QML reaches it by name through
// PageController.panel(name).
class PanelPublisher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString name() const = 0;
    virtual void refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls) = 0;
};
