#include "main_screen/stats/phases.h"

void computeBaseStats(MyHomePageState &) {}
