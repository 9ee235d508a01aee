// Writes the fuzzing seeds and dictionaries: build records from the writer
// (the default set-up and one that differs in every recorded input, plus a
// few cut or retyped), and showcase replies built like the service's.
// Usage: fuzz_seeds <fuzz folder>
#include "buildrecordfixture.h"
#include "online/buildrecord/buildrecord.h"
#include "showcasefixture.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
// True only if the whole content was accepted: a file that cannot be opened or a short write gives
// false. An existing file is replaced.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(bytes) == bytes.size();
}

// Makes one line of a libFuzzer dictionary: the token in double quotes, with a backslash before
// each quote and backslash inside it. A token of three characters, a between quotes, becomes
// "\"a\"".
QByteArray dictEntry(const QByteArray &token)
{
    QByteArray escaped;
    for (char c : token)
        escaped += (c == '"' || c == '\\') ? QByteArray("\\") + c : QByteArray(1, c);
    return '"' + escaped + "\"\n";
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <fuzz folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString records = root + QStringLiteral("/corpus/setbuild");
    const QString replies = root + QStringLiteral("/corpus/showcase");
    // mkpath() creates missing parents and accepts a folder that exists, so the program can run
    // again over its own output.
    QDir().mkpath(records);
    QDir().mkpath(replies);
    // Gathers the result of each write; &= still makes the call after a failure, so one bad file
    // does not stop the rest.
    bool ok = true;

    // Build records.
    const QByteArray plain = exportdata(MyHomePageState()).text->toUtf8();
    const QByteArray changed = exportdata(changedState()).text->toUtf8();
    ok &= write(records + QStringLiteral("/seed-default.txt"), plain);
    ok &= write(records + QStringLiteral("/seed-changed.txt"), changed);
    // Half the bytes of a full record, so the text breaks off before its end.
    ok &= write(records + QStringLiteral("/seed-cut.txt"), changed.left(changed.size() / 2));
    QByteArray retyped = plain;
    // The same number as another JSON type: 80 is an integer, 80.0 a floating-point value. Without
    // a match the text stays as it is.
    retyped.replace("\"level\":80", "\"level\":80.0");
    ok &= write(records + QStringLiteral("/seed-retyped.txt"), retyped);
    QByteArray diy = changed;
    // Moves the old name to a key x, which keeps the text well formed: "character":"ganyu" becomes
    // "character":"diy","x":"ganyu".
    diy.replace("\"character\":\"", "\"character\":\"diy\",\"x\":\"");
    ok &= write(records + QStringLiteral("/seed-diy.txt"), diy);

    QByteArray recordDict;
    for (const BuildRecordKey &k : buildRecordKeys())
        recordDict += dictEntry('"' + k.key.toUtf8() + "\":");
    // 1e309 is beyond the largest double, about 1.8e308, so it tries the overflow of a number.
    for (const char *t : {"true", "false", "null", "0.0", "-1", "1e309", "\"amos\"", "\"blizzard\"", "\"ganyu\""})
        recordDict += dictEntry(t);
    ok &= write(root + QStringLiteral("/setbuild.dict"), recordDict);

    // Showcase replies.
    using namespace showcasefixture;
    ordered_json full = entry(10000046);
    const char *subIds[] = {"FIGHT_PROP_CRITICAL", "FIGHT_PROP_CRITICAL_HURT", "FIGHT_PROP_ATTACK_PERCENT",
                            "FIGHT_PROP_ELEMENT_MASTERY", "FIGHT_PROP_HP"};
    // Gives each of the five pieces a different first sub-stat, followed by the same three.
    for (int i = 0; i < 5; ++i) {
        ordered_json subs = ordered_json::array();
        subs.push_back(sub(subIds[i], 3.9));
        subs.push_back(sub("FIGHT_PROP_ATTACK", 16));
        subs.push_back(sub("FIGHT_PROP_CHARGE_EFFICIENCY", 5.8));
        subs.push_back(sub("FIGHT_PROP_DEFENSE", 19));
        full["equipList"][std::size_t(i)]["flat"]["reliquarySubstats"] = subs;
    }
    ordered_json several = ordered_json::array();
    several.push_back(entry(10000037));
    several.push_back(entry(10000052, 5));
    several.push_back(full);
    several.push_back(entry(10000099));
    ok &= write(replies + QStringLiteral("/seed-three.json"), text(reply(several)));
    // array() makes a list with one entry; bare braces around a single value could be taken as a
    // copy of it.
    ok &= write(replies + QStringLiteral("/seed-one.json"), text(reply(ordered_json::array({full}))));
    ordered_json ten = ordered_json::array();
    for (int i = 0; i < 10; ++i)
        ten.push_back(entry(10000023 + i));
    ok &= write(replies + QStringLiteral("/seed-ten.json"), text(reply(ten)));
    // Has no avatarInfoList at all, unlike a reply whose list is empty.
    ok &= write(replies + QStringLiteral("/seed-empty.json"), QByteArray(R"({"playerInfo":{}})"));

    QByteArray replyDict;
    // Plain names without the quotes and colon that the record keys carry, so they can be inserted
    // inside a string.
    for (const char *t : {"avatarInfoList", "avatarId", "equipList", "flat", "reliquaryMainstat", "mainPropId",
                          "reliquarySubstats", "appendPropId", "statValue", "FIGHT_PROP_HP", "FIGHT_PROP_ATTACK",
                          "FIGHT_PROP_DEFENSE", "FIGHT_PROP_HP_PERCENT", "FIGHT_PROP_ATTACK_PERCENT",
                          "FIGHT_PROP_DEFENSE_PERCENT", "FIGHT_PROP_CRITICAL", "FIGHT_PROP_CRITICAL_HURT",
                          "FIGHT_PROP_ELEMENT_MASTERY", "FIGHT_PROP_CHARGE_EFFICIENCY", "FIGHT_PROP_FIRE_ADD_HURT",
                          "FIGHT_PROP_HEAL_ADD", "FIGHT_PROP_PHYSICAL_ADD_HURT", "10000037", "10000069", "16.5"})
        replyDict += dictEntry(t);
    ok &= write(root + QStringLiteral("/showcase.dict"), replyDict);

    if (!ok)
        std::fprintf(stderr, "could not write every seed\n");
    // 1 stands for a failed write, 2 above for wrong usage.
    return ok ? 0 : 1;
}
