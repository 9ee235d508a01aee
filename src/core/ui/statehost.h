#pragma once
#include <QString>
#include <functional>

class QObject;
class Translations;
struct MyHomePageState;

// What the page's state owner offers the bridges of the subsystems beneath
// the main screen (the equipment dialogs), so they need not reach up into it:
// read the state, change it (one rebuild follows), hand over a dialog's
// result, and hear of every rebuild.
class StateHost {
public:
    virtual const MyHomePageState &state() const = 0;
    virtual const Translations &translations() const = 0;
    // Runs fn on the state and schedules one rebuild.
    virtual void setState(const std::function<void(MyHomePageState &)> &fn) = 0;
    // A dialog's result text (the page stores it and rebuilds).
    virtual void setDialogResult(const QString &text) = 0;
    // Calls fn after every rebuild for as long as context lives.
    virtual void onRebuilt(QObject *context, std::function<void()> fn) = 0;

    // The host of the running page; nullptr while there is none.
    static StateHost *current();
    static void setCurrent(StateHost *host);

protected:
    ~StateHost() = default;
};
