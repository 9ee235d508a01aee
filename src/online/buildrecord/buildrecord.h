#pragma once
#include "online/buildrecord/recordrules.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <span>

struct MyHomePageState;

// The build record: one set-up as a JSON object of 200 keys in a fixed order.
// Every key but two carries the state field of its own name; "character" is
// `currentcharacter` and "Constellation" is `cons`. Files, the clipboard and
// the build server all carry the same compact text.

struct BuildRecordKey {
    QStringView key;
    QStringView field;
};

// The 200 keys in the order they are written.
std::span<const BuildRecordKey> buildRecordKeys();

// The record text of a state, or why none can be written (a real field that
// holds NaN or an infinity: JSON has no form for it, and a null would be
// refused by every reader).
struct BuildRecordText {
    std::optional<QString> text;
    QString error;         // in English, for the console
    RecordProblem problem; // for the player
    bool ok() const { return text.has_value(); }
};
BuildRecordText exportdata(const MyHomePageState &s);

// Outcome of applying a record. On failure `problem` says why in words the
// tables translate (buildErrorText is the red bar), `message` is the same in
// English for the console, and `key` names the key the reading stopped at
// (empty when it stopped before any key). A refused record changes nothing,
// the theme included.
struct SetBuildResult {
    bool ok = true;
    QString message;
    QString key;
    RecordProblem problem;
};

// Applies a record's text to the state, in this order: the character;
// `manualset`; the required keys from "level" to
// "stat5def" (weaponstatcontrol right after "weapon", artifactstatcontrol
// right after "artifactBselect", each piece's counter recounted after each of
// its switches); then the optional keys from "enemylv" on, which keep the
// current value when absent or null and set the text of their text control
// when present. Each key is checked for its kind; a value no table has an
// entry for, or an integer beyond the field's range, is refused at its key
// the same way. Reading stops at the first failure, and then the state is as
// it was: the record is read whole before any of it is kept. Only a record
// taken whole switches the theme, to its character's (`switchTheme`).
SetBuildResult setbuild(MyHomePageState &s, const QString &text, const std::function<void(int)> &switchTheme);
// Same, reporting the new theme id through `themeId` (left as it is unless
// the record is taken).
SetBuildResult setbuild(MyHomePageState &s, const QString &text, int &themeId);

// The text of the red bar: the tables' "Error: " and the problem, both in the
// chosen language (`tr` nothing: as the keys stand).
QString buildErrorText(const RecordProblem &why, const Translate &tr);
// The messages of a picked file that holds no text to apply: bytes that are
// not UTF-8 (a picture renamed .txt), or a file that cannot be read.
QString notTextMessage();
QString unreadableFileMessage();

// --- What the exchange actions decide without a window ---

// The file an export proposes: the current character followed by ".txt".
QString exportFileName(QStringView currentcharacter);

// Export: the file name and the UTF-8 bytes (no byte-order mark, no line end),
// or the error of exportdata.
struct BuildFileExport {
    QString fileName;
    QByteArray bytes;
    QString error;
    RecordProblem problem;
    bool ok() const { return error.isEmpty(); }
};
BuildFileExport exportBuildFile(const MyHomePageState &s);

// Strict UTF-8: nothing when the bytes hold a malformed sequence.
std::optional<QString> decodeBuildFile(const QByteArray &bytes);

// What a paste or a file import did with the state.
enum class BuildApply {
    Ignored, // no text to apply (empty clipboard, cancelled pick): nothing changed, nothing shown
    Applied, // the whole record was applied: rebuild
    Failed,  // show buildErrorText(result.message) in a red bar, then rebuild
};
struct BuildApplyOutcome {
    BuildApply kind = BuildApply::Ignored;
    SetBuildResult result;
};

// "Paste Build": the clipboard's plain text, or nothing when it offers none.
// An empty clipboard changes nothing.
BuildApplyOutcome pastebuild(MyHomePageState &s, const std::optional<QString> &clipboardText,
                             const std::function<void(int)> &switchTheme);

// "Import Data": the bytes of the picked file, or nothing when the pick was
// cancelled (nothing changes, nothing shows). Bytes that are not valid UTF-8
// change nothing and fail with notTextMessage().
BuildApplyOutcome importbuildfile(MyHomePageState &s, const std::optional<QByteArray> &fileBytes,
                                  const std::function<void(int)> &switchTheme);
