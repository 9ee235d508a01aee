#include "main_screen/stats/phases.h"

void applyCurrentCharacter(MyHomePageState &, int) {}
