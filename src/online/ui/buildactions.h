#pragma once
#include "core/models/keyedlistmodel.h"
#include "online/buildrecord/recordrules.h"
#include "panelpublisher.h"

#include <QUrl>

class PageController;
class QFileDevice;

// The actions row: build-record exchange through the clipboard and files, and
// the bar-scale sliders. QML calls the actions; file choice happens in QML
// dialogs, which hand the chosen address here.
class BuildActions : public PanelPublisher {
    Q_OBJECT
    Q_PROPERTY(QObject *buttons READ buttons CONSTANT)
    Q_PROPERTY(QObject *sliders READ sliders CONSTANT)
    Q_PROPERTY(QString exportFileName READ exportFileName NOTIFY refreshed)
    // The maker's credit: the app's line and the maker's website (a setting).
    Q_PROPERTY(QString creditText READ creditText NOTIFY refreshed)
    // The same parts one to a line, for a window too narrow for the one line:
    // a break inside the address would split it.
    Q_PROPERTY(QString creditLines READ creditLines NOTIFY refreshed)
public:
    explicit BuildActions(PageController &page);
    QString name() const override { return QStringLiteral("actions"); }
    void refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls) override;

    QObject *buttons() const { return m_buttons; }
    QObject *sliders() const { return m_sliders; }
    QString exportFileName() const;

    QString creditText() const;
    QString creditLines() const;
    Q_INVOKABLE void pasteBuild();
    // Applies text as a record, as a paste does (also the clipboard's path).
    Q_INVOKABLE void applyText(const QString &text, bool fromClipboard);
    Q_INVOKABLE void importFrom(const QUrl &file);
    // "Export Data" pressed: fixes the bytes to save, before any dialog opens.
    // False (with a red bar) when the set-up cannot be written.
    Q_INVOKABLE bool prepareExport();
    // The folder the save dialog opens in: the user's documents, or the home
    // folder when there is none (the dialog would list some other folder).
    Q_INVOKABLE QUrl exportFolder() const;
    // Writes the bytes the last press fixed to the file the user chose, whole
    // or not at all; a failure is said in a red bar naming the file.
    Q_INVOKABLE void exportTo(const QUrl &file);
    // "Share Build": uploads the set-up; a 200 with an id opens the share dialog.
    Q_INVOKABLE void shareBuild();
    // The share dialog's buttons.
    Q_INVOKABLE void openShareLink(const QString &buildId);
    Q_INVOKABLE void copyShareLink(const QString &buildId);
    QString shareLinkText(const QString &buildId) const;
    // "Failed to post " and the status, translated.
    QString failedToPostText(int status) const;
    // An upload that ended without a build to share, and why, translated.
    QString notSharedText(const QString &reasonKey) const;

signals:
    void refreshed();

private:
    void report(int kind, const RecordProblem &why);
    // The red bar of a refusal, in the chosen language.
    void showError(const RecordProblem &why);
    QString saveFailureReason(const QFileDevice &file) const;
    PageController &m_page;
    KeyedListModel *m_buttons;
    KeyedListModel *m_sliders;
    QByteArray m_exportBytes;
    // What the texts were at the last refresh: refreshed() only when they change.
    QString m_shownFileName;
    QString m_shownCredit;
};
