#include "buildactions.h"

#include "core/format/format.h"
#include "core/theme/themetable.h"
#include "online/actions/actionsrow.h"
#include "online/buildrecord/buildrecord.h"
#include "pagecontroller.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>

Q_LOGGING_CATEGORY(lcActions, "lumivane")

BuildActions::BuildActions(PageController &page)
    : m_page(page),
      m_buttons(new KeyedListModel({QStringLiteral("label"), QStringLiteral("symbol")}, this)),
      m_sliders(new KeyedListModel(controlRoles(), this))
{
}

void BuildActions::refresh(const MyHomePageState &state, const Translations &tr, ControlTable &controls)
{
    std::vector<KeyedRow> rows;
    for (const ActionButton &b : actionButtons())
        rows.push_back({b.id, {tr.tr(b.labelKey), b.symbol}});
    m_buttons->setRows(std::move(rows));
    const Translate translate = [&tr](const QString &key) { return tr.tr(key); };
    m_sliders->setRows(controlRows(barScaleControls(), state, translate, controls));
    emit refreshed();
}

QString BuildActions::exportFileName() const
{
    return ::exportFileName(m_page.state().currentcharacter);
}

void BuildActions::report(int kind, const QString &message)
{
    if (kind != int(BuildApply::Failed))
        return;
    m_page.showSnack(m_page.tr(buildErrorText(message)), QStringLiteral("error"));
}

void BuildActions::applyText(const QString &text, bool fromClipboard)
{
    BuildApplyOutcome outcome;
    m_page.setState([&](MyHomePageState &s) {
        outcome = pastebuild(s, text.isNull() ? std::nullopt : std::optional<QString>(text),
                             [this](int id) { m_page.theme().setThemeId(id); });
    });
    Q_UNUSED(fromClipboard); // the reader itself writes a failed paste to the console
    report(int(outcome.kind), outcome.result.message);
}

void BuildActions::pasteBuild()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText()) {
        qCInfo(lcActions) << "clipboard holds no text";
        return;
    }
    const QString text = mime->text();
    qCInfo(lcActions).noquote() << text;
    applyText(text, true);
}

void BuildActions::importFrom(const QUrl &file)
{
    QFile f(file.isLocalFile() ? file.toLocalFile() : file.toString());
    std::optional<QByteArray> bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    else
        qCInfo(lcActions) << "could not read" << f.fileName();
    BuildApplyOutcome outcome;
    m_page.setState([&](MyHomePageState &s) {
        outcome = importbuildfile(s, bytes, [this](int id) { m_page.theme().setThemeId(id); });
    });
    report(int(outcome.kind), outcome.result.message);
}

bool BuildActions::prepareExport()
{
    // The bytes are fixed at the press: later changes don't reach the file.
    const BuildFileExport out = exportBuildFile(m_page.state());
    m_exportBytes = out.bytes;
    if (!out.ok()) {
        m_page.showSnack(m_page.tr(buildErrorText(out.error)), QStringLiteral("error"));
        return false;
    }
    return true;
}

void BuildActions::exportTo(const QUrl &file)
{
    if (m_exportBytes.isEmpty())
        return;
    QFile f(file.isLocalFile() ? file.toLocalFile() : file.toString());
    if (!f.open(QIODevice::WriteOnly) || f.write(m_exportBytes) != m_exportBytes.size())
        qCWarning(lcActions) << "export failed:" << f.fileName();
}

void BuildActions::shareBuild()
{
    // No REST client yet: say what an unreachable server would. (A progress
    // bar here could only be closed by closing whatever bar is on show.)
    m_page.showSnack(m_page.tr(QStringLiteral("Failed to post ")) + formatInt(0), QStringLiteral("error"));
}
