#pragma once
#include <QString>
#include <vector>

struct MyHomePageState;
class Translations;

// What the sub-stat editor of one piece shows, read afresh from the state
// each time: the title and the ten rows in order.
struct SubStatEditorRowView {
    QString key;      // the row's field name after "stat<piece>" (stable per row)
    bool checked;     // the row's flag
    QString label;    // "ATK%:34.8"
    QString valueText; // the slider's value label
    double sliderMaximum;
    double sliderPosition; // the value, clamped to 0..maximum
};

struct SubStatEditorView {
    QString title;
    std::vector<SubStatEditorRowView> rows; // empty for a piece that does not exist
};

SubStatEditorView subStatEditorView(const MyHomePageState &s, int piece, const Translations &tr);
