#pragma once
#include <QObject>
#include <QString>

class KeyedListModel;
class StateHost;
class Translations;
struct MyHomePageState;

// The weapon picker's and the set pickers' options for QML (the page's
// "pickers"), and the choices they make. Rows are keyed by WeaponId /
// ArtifactSetKey (role "key") and carry "label" and "image".
class EquipmentPickers : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *weapons READ weapons CONSTANT)
    Q_PROPERTY(QObject *sets READ sets CONSTANT)
    Q_PROPERTY(QString weaponTitle READ weaponTitle NOTIFY titlesChanged)
    Q_PROPERTY(QString setTitleA READ setTitleA NOTIFY titlesChanged)
    Q_PROPERTY(QString setTitleB READ setTitleB NOTIFY titlesChanged)
public:
    explicit EquipmentPickers(StateHost &host);

    QObject *weapons() const;
    QObject *sets() const;
    QString weaponTitle() const { return m_weaponTitle; }
    QString setTitleA() const { return m_setTitleA; }
    QString setTitleB() const { return m_setTitleB; }

    // A picker is about to show / has closed: only a shown picker's options
    // are kept up to date (a closed one's would only be hidden).
    Q_INVOKABLE void load();
    Q_INVOKABLE void unload();

    // Applies the weapon through weaponstatcontrol (one rebuild follows).
    Q_INVOKABLE void chooseWeapon(const QString &weaponId);
    // Stores the set in slot "A" or "B" through artifactstatcontrol (one rebuild follows).
    Q_INVOKABLE void chooseSet(const QString &slot, const QString &setKey);

signals:
    void titlesChanged();

private:
    void fill(const MyHomePageState &state, const Translations &tr);

    StateHost &m_host;
    int m_shown = 0;
    KeyedListModel *m_weapons;
    KeyedListModel *m_sets;
    QString m_weaponTitle;
    QString m_setTitleA;
    QString m_setTitleB;
};
