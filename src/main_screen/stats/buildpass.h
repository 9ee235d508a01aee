#pragma once

struct MyHomePageState;

// Recomputes every derived field of the state from its inputs, in the fixed
// order of phases. Nothing is carried over from an earlier pass except what
// the current-character phase keeps on purpose (lastcharacter).
void runBuildPass(MyHomePageState &s, int themeId);
