#pragma once

#include <string>
#include <vector>

class QWidget;

namespace uitest {

// A control whose text does not fit it, that overlaps a sibling the template keeps apart from it, that
// lies outside its dialog (or page), a label whose text is too faint on its background, or a text view
// that shows a row cut in part.
struct LayoutOffence {
    std::string control; // the control's id, or its class and text when it has none
    std::string problem; // what does not fit
    int missingPixels;   // 0 when the problem is not one of room
};

// Checks the controls of `root` as they are shown now (hidden controls and pages are left out): every
// control a template placed, the tabs of a property sheet and the cells of a property grid. Sizes come
// from the widgets' own fonts and the style's metrics, so the check holds on every platform.
std::vector<LayoutOffence> CheckLayout(const QWidget* root);

// One line per offence: "<dialog>: control <id>: <problem>: <n> px missing" (without the pixels when
// the problem is not one of room).
std::string DescribeOffences(const std::string& dialog, const std::vector<LayoutOffence>& offences);

// Adds a test failure that lists every offence of `root`.
void ExpectLayoutFits(const QWidget* root, const std::string& dialog);

} // namespace uitest
