#include "buildactions.h"

#include "core/config.h"
#include "core/format/format.h"
#include "core/theme/themetable.h"
#include "online/actions/actionsrow.h"
#include "online/buildrecord/buildrecord.h"
#include "online/rest/buildupload.h"
#include "pagecontroller.h"

#include <QClipboard>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcActions, "lumivane")

namespace {

const QString kCreditJoin = QStringLiteral(" · ");

// The app's line, then the maker's website (a setting a table may redirect).
QStringList creditParts(const Translations &tr)
{
    return {tr.tr(QStringLiteral("Lumivane, a damage calculator")), tr.tr(appConfig().websiteUrl)};
}

// Unbuffered, and again for what a short write left: a write cut short (a
// full disk) only says why on the try after it, and a buffered save file
// would be committed cut short.
bool writeWhole(QSaveFile &file, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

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
    // An unchanged page re-binds nothing.
    const QString fileName = ::exportFileName(state.currentcharacter);
    const QString credit = creditParts(tr).join(kCreditJoin);
    if (fileName != m_shownFileName || credit != m_shownCredit) {
        m_shownFileName = fileName;
        m_shownCredit = credit;
        emit refreshed();
    }
}

QString BuildActions::exportFileName() const
{
    return ::exportFileName(m_page.state().currentcharacter);
}

QString BuildActions::creditText() const
{
    return creditParts(m_page.translations()).join(kCreditJoin);
}

QString BuildActions::creditLines() const
{
    return creditParts(m_page.translations()).join(u'\n');
}

void BuildActions::report(int kind, const RecordProblem &why)
{
    if (kind != int(BuildApply::Failed))
        return;
    showError(why);
}

void BuildActions::showError(const RecordProblem &why)
{
    m_page.showSnack(buildErrorText(why, [this](const QString &key) { return m_page.tr(key); }),
                     QStringLiteral("error"));
}

void BuildActions::applyText(const QString &text, bool fromClipboard)
{
    BuildApplyOutcome outcome;
    m_page.setState([&](MyHomePageState &s) {
        outcome = pastebuild(s, text.isNull() ? std::nullopt : std::optional<QString>(text),
                             [this](int id) { m_page.theme().setThemeId(id); });
    });
    Q_UNUSED(fromClipboard); // the reader itself writes a failed paste to the console
    report(int(outcome.kind), outcome.result.problem);
}

void BuildActions::pasteBuild()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText()) {
        qCInfo(lcActions) << "clipboard holds no text";
        return;
    }
    // The pasted text can hold anything; only a failure's message is logged.
    applyText(mime->text(), true);
}

void BuildActions::importFrom(const QUrl &file)
{
    QFile f(file.isLocalFile() ? file.toLocalFile() : file.toString());
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        // The player picked this file: a pick that did nothing would leave
        // them guessing.
        qCInfo(lcActions) << "could not read" << f.fileName() << f.errorString();
        report(int(BuildApply::Failed), {unreadableFileMessage(), {}});
        return;
    }
    BuildApplyOutcome outcome;
    m_page.setState([&](MyHomePageState &s) {
        outcome = importbuildfile(s, bytes, [this](int id) { m_page.theme().setThemeId(id); });
    });
    report(int(outcome.kind), outcome.result.problem);
}

QUrl BuildActions::exportFolder() const
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath());
}

bool BuildActions::prepareExport()
{
    // The bytes are fixed at the press: later changes don't reach the file.
    const BuildFileExport out = exportBuildFile(m_page.state());
    m_exportBytes = out.bytes;
    if (!out.ok()) {
        qCWarning(lcActions).noquote() << "export:" << out.error;
        showError(out.problem);
        return false;
    }
    return true;
}

void BuildActions::exportTo(const QUrl &file)
{
    if (m_exportBytes.isEmpty())
        return;
    const bool local = file.isLocalFile();
    const QString path = local ? file.toLocalFile() : file.toString();
    // Written beside the name and put in its place only once whole: a failed
    // write leaves what was there before, or nothing, under the name. A
    // phone's document address (content://) has no folder to write beside.
    QSaveFile f(path);
    f.setDirectWriteFallback(!local);
    if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && writeWhole(f, m_exportBytes) && f.commit())
        return;
    qCWarning(lcActions).noquote() << "export failed:" << path << f.errorString();
    const QString shown = local ? QDir::toNativeSeparators(path) : path;
    m_page.showSnack(m_page.tr(QStringLiteral("The build was not saved to %1: %2")).arg(shown, saveFailureReason(f)),
                     QStringLiteral("error"));
}

QString BuildActions::saveFailureReason(const QFileDevice &file) const
{
    // The common causes in the player's words; the system's own otherwise.
    QString said = file.errorString();
    // An existing file it may not replace is refused in words of the save
    // file's own (never a player's): the system says why.
    const QByteArray name = QFile::encodeName(file.fileName());
    if (QFileInfo::exists(file.fileName()) && ::access(name.constData(), W_OK) != 0)
        said = qt_error_string(errno);
    const auto isOneOf = [&said](std::initializer_list<int> codes) {
        return std::any_of(codes.begin(), codes.end(), [&said](int code) { return said == qt_error_string(code); });
    };
    if (isOneOf({EACCES, EPERM, EROFS}))
        return m_page.tr(QStringLiteral("This folder cannot be written to"));
#ifdef EDQUOT
    if (isOneOf({EDQUOT}))
        return m_page.tr(QStringLiteral("There is no room left on the disk"));
#endif
    if (isOneOf({ENOSPC, EFBIG}))
        return m_page.tr(QStringLiteral("There is no room left on the disk"));
    if (isOneOf({ENOENT, ENOTDIR}))
        return m_page.tr(QStringLiteral("This folder does not exist"));
    return said;
}

void BuildActions::shareBuild()
{
    // The record and the character are taken now; later changes don't travel.
    const MyHomePageState &state = m_page.state();
    const BuildRecordText record = exportdata(state);
    if (!record.ok()) {
        qCWarning(lcActions).noquote() << "share: the set-up cannot be written:" << record.error;
        showError(record.problem);
        return;
    }
    const RestConfig config = m_page.restConfig();
    const std::optional<BuildUploadRequest> request = buildUploadRequest(config, state.currentcharacter, *record.text);
    if (!request) {
        qCWarning(lcActions) << "share: the upload cannot be written";
        showError({QStringLiteral("The build cannot be written"), {}});
        return;
    }
    if (request->tokenWithheld)
        qCWarning(lcActions) << "share: upload token withheld: the server is neither HTTPS nor on this machine";
    QNetworkAccessManager *network = m_page.network();
    if (!network) {
        qCWarning(lcActions) << "share: no network";
        m_page.showSnack(notSharedText(QStringLiteral("No network is available")), QStringLiteral("error"));
        return;
    }
    const int loading = m_page.showSnack(m_page.tr(QStringLiteral("Loading.....")), QStringLiteral("info"));
    // Each upload withdraws its own busy bar, whichever is on show. The bar
    // goes within the exchange bound of the press, whatever the server sends.
    httpPost(*network, request->url, request->headers, request->body, this, [this, loading](const HttpResult &reply) {
        m_page.withdrawSnack(loading);
        if (reply.status == 0) {
            qCWarning(lcActions).noquote() << "share: no reply:" << reply.transportError;
            m_page.showSnack(notSharedText(noReplyText(reply.noReply)), QStringLiteral("error"));
            return;
        }
        qCInfo(lcActions).noquote() << QString::fromUtf8(reply.body);
        const UploadOutcome outcome = readUploadReply(reply.status, reply.body);
        switch (outcome.kind) {
        case UploadOutcome::Shared:
            emit m_page.shareDialogRequested(outcome.buildId, shareLinkText(outcome.buildId));
            break;
        case UploadOutcome::Refused:
            m_page.setState([](MyHomePageState &) {});
            m_page.showSnack(failedToPostText(reply.status), QStringLiteral("error"));
            break;
        case UploadOutcome::Unreadable:
            qCWarning(lcActions).noquote() << "share:" << outcome.why;
            m_page.showSnack(notSharedText(noReplyText(NoReply::Garbled)), QStringLiteral("error"));
            break;
        }
    }, kGetStallMs, config.exchangeMs);
}

QString BuildActions::notSharedText(const QString &reasonKey) const
{
    return m_page.tr(QStringLiteral("The build was not shared. ")) + m_page.tr(reasonKey);
}

QString BuildActions::failedToPostText(int status) const
{
    // The whole text is looked up first; without an entry of its own the
    // prefix is translated, so the bar still speaks the chosen language.
    const QString whole = QStringLiteral("Failed to post ") + QString::number(status);
    const QString translated = m_page.tr(whole);
    if (translated != whole)
        return translated;
    return m_page.tr(QStringLiteral("Failed to post ")) + QString::number(status);
}

QString BuildActions::shareLinkText(const QString &buildId) const
{
    return shareLink([this](const QString &key) { return m_page.tr(key); }, m_page.restConfig().websiteUrl, buildId);
}

void BuildActions::openShareLink(const QString &buildId)
{
    m_page.openLink(QUrl(shareLinkText(buildId)),
                    shareLinkFailure([this](const QString &key) { return m_page.tr(key); },
                                     m_page.restConfig().websiteUrl, buildId));
}

void BuildActions::copyShareLink(const QString &buildId)
{
    m_page.copyToClipboard(shareLinkText(buildId));
}
