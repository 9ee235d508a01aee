#pragma once

class PageController;
class QQmlApplicationEngine;

// Developer aids for screenshots, read from the environment once the main
// page is loaded. Each does nothing unless its variable is set; see
// tools/screenshot.sh for the variables and the step language.
void startDevAids(QQmlApplicationEngine &engine, PageController &page);
