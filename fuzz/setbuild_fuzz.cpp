// Build records from the clipboard, files or the server: any text must be
// applied or refused without a crash, a sanitizer report or unbounded cost,
// and a refused record must leave the state as it was.
#include "core/state/state.h"
#include "fuzzcheck.h"
#include "main_screen/stats/buildpass.h"
#include "online/buildrecord/buildrecord.h"
#include "statediff.h"

#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const MyHomePageState fresh;
    MyHomePageState s = fresh;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int theme = -1;
    const SetBuildResult result = setbuild(s, text, theme);

    if (!result.ok) {
        const QStringList changed = stateDifferences(fresh, s);
        FUZZ_CHECK(changed.isEmpty(), changed.join(u' ') + u' ' + result.message);
        FUZZ_CHECK(theme == -1, result.message);
    }
    FUZZ_CHECK(result.ok || !result.message.isEmpty(), QStringLiteral("a failure without a message"));

    // Whatever the record left in the state, the page's rebuild must cope
    // (the page catches what it throws).
    try {
        runBuildPass(s, theme < 0 ? 0 : theme);
    } catch (const std::exception &) {
    }
    return 0;
}
