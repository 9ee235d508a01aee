/*
 * Lets tests compare computed doubles with a tolerance, failing with both values printed, and find
 * the source tree through an environment variable.
 */
#pragma once
#include <QString>
#include <QtGlobal>
#include <cmath>

// Relative comparison at 1e-9; NaN equals NaN, infinities compare exactly.
inline bool qFuzzyRel(double actual, double expected, double tol = 1e-9)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    if (!std::isfinite(expected))
        return actual == expected;
    // The bound never drops below tol itself: expected 2000 allows 2e-6, expected 0.001 still
    // 1e-9. A NaN or infinite actual fails here.
    return std::fabs(actual - expected) <= tol * std::max(1.0, std::fabs(expected));
}

// Evaluates each argument once; QFAIL returns from the enclosing function only, so a helper's
// caller runs on.
#define QCOMPARE_REL(actual, expected)                                                                   \
    do {                                                                                                 \
        const double a_ = (actual), e_ = (expected);                                                     \
        if (!qFuzzyRel(a_, e_))                                                                          \
            QFAIL(qPrintable(QStringLiteral("%1 = %2, expected %3")                                       \
                                 .arg(QStringLiteral(#actual)).arg(a_, 0, 'g', 17).arg(e_, 0, 'g', 17))); \
    } while (0)

inline QString sourceDir()
{
    // The working directory stands in only when the variable is unset.
    return qEnvironmentVariable("LUMIVANE_SOURCE_DIR", QStringLiteral("."));
}
