// Showcase replies: any body must be read, offered and applied slot by slot
// without a crash, a sanitizer report or unbounded cost; every offered slot
// refers to a qualifying entry, a refused slot changes nothing, and every
// piece's counter counts its switches after a tap, even one that failed.
#include "core/data/roster.h"
#include "core/state/fieldregistry.h"
#include "core/state/state.h"
#include "fuzzcheck.h"
#include "main_screen/stats/buildpass.h"
#include "online/showcase/showcase.h"
#include "statediff.h"

#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>

namespace {
const char *const kSubStats[] = {"atkpercent", "hppercent", "defpercent", "CDpercent", "CRpercent",
                                 "EM",         "ERpercent", "atk",        "hp",        "def"};

void checkCounters(const MyHomePageState &s)
{
    for (int n = 1; n <= 5; ++n) {
        int on = 0;
        for (const char *f : kSubStats)
            on += getField<bool>(s, QStringLiteral("stat%1%2On").arg(n).arg(QLatin1String(f))).value_or(false) ? 1 : 0;
        FUZZ_CHECK(getField<int>(s, QStringLiteral("stat%1count").arg(n)) == on, QString::number(n));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const ShowcaseReplyRead read = readShowcaseReply(200, body);
    if (read.kind != ShowcaseReplyRead::Kind::Data) {
        FUZZ_CHECK(!read.data, read.why);
        return 0;
    }
    FUZZ_CHECK(read.data && read.data->is_object(), QStringLiteral("data that is not an object"));

    static const MyHomePageState fresh;
    MyHomePageState s = fresh;
    s.uiddata = read.data;
    filluidcharacters(s);
    for (int k = 0; k < kShowcaseSlots; ++k) {
        const QString &key = s.uidcharacters[std::size_t(k)];
        FUZZ_CHECK(key.isEmpty() == !showcaseEntryQualifies(s.uiddata.get(), k), QString::number(k));
        FUZZ_CHECK(key.isEmpty() || rosterEntry(key), key);

        MyHomePageState t = s;
        int theme = -1;
        const ShowcaseApply applied =
            setpanelfromuid(t, t.uidcharacters, k, t.uiddata, [&theme](int id) { theme = id; });
        FUZZ_CHECK(applied.applied == !key.isEmpty(), QString::number(k));
        if (!applied.applied) {
            FUZZ_CHECK(stateDifferences(s, t).isEmpty(), QString::number(k));
            FUZZ_CHECK(theme == -1, QString::number(k));
            continue;
        }
        FUZZ_CHECK(t.currentcharacter == key && theme == rosterEntry(key)->color, key);
        checkCounters(t);
        try {
            runBuildPass(t, theme);
        } catch (const std::exception &) {
        }
    }
    return 0;
}
