/*
 * Inspects the visible widgets under a dialog root and collects LayoutOffence records. It flags
 * text that does not fit, low label contrast, text rows cut at a view's edge, widgets outside
 * their parent, and siblings that overlap. Checker walks all descendants once per Run. Tab and
 * tree widgets are checked whatever their origin, while the text, contrast, row and bounds checks
 * apply only to widgets carrying the template-rect property. Sibling overlap is checked last over
 * that same set. DescribeOffences turns the records into lines, and ExpectLayoutFits fails a gtest
 * expectation with them.
 */
#include "tests/ui/LayoutCheck.h"

#include "ui/DialogUnits.h"
#include "view/update/StatusTone.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace uitest {
namespace {

// 1 << 20 is 1048576 px, large enough that boundingRect never clips in that direction.
constexpr int kUnbounded = 1 << 20;

// Only widgets carrying this property get the per-control checks and the sibling check.
bool FromTemplate(const QWidget* widget) {
    return widget->property(kTemplateRectProperty).isValid();
}

QRect TemplateRect(const QWidget* widget) {
    return widget->property(kTemplateRectProperty).toRect();
}

// "1016", or "QLabel "Step 1. ..."" for a control without an id.
std::string ControlLabel(const QWidget* widget) {
    // The object name comes first. Without one, the label is the class name plus the first 40
    // characters of the text or title property.
    if (!widget->objectName().isEmpty())
        return widget->objectName().toStdString();
    QString text = widget->property("text").toString();
    if (text.isEmpty())
        text = widget->property("title").toString();
    std::string label = widget->metaObject()->className();
    if (!text.isEmpty())
        label += " \"" + text.left(40).toStdString() + "\"";
    return label;
}

// Text as drawn: the mnemonic ampersands are not shown.
QString Shown(const QString& text) {
    QString shown = text;
    // A doubled ampersand stands for a literal one, so it is parked as \x01 before single
    // ampersands are dropped. For example, "Save && &Load" becomes "Save & Load".
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return shown;
}

class Checker {
public:
    explicit Checker(const QWidget* root) : m_root(root) {}

    std::vector<LayoutOffence> Run() {
        for (const QWidget* widget : m_root->findChildren<QWidget*>()) {
            // Only widgets that would be visible when the root is shown count. Hidden pages and
            // controls are skipped.
            if (!widget->isVisibleTo(m_root))
                continue;
            if (auto* tabs = qobject_cast<const QTabWidget*>(widget))
                CheckTabs(tabs);
            if (auto* tree = qobject_cast<const QTreeWidget*>(widget))
                CheckGrid(tree);
            if (!FromTemplate(widget))
                continue;
            CheckText(widget);
            CheckContrast(widget);
            CheckRows(widget);
            CheckInsideParent(widget);
        }
        CheckSiblings();
        return m_offences;
    }

private:
    // missing is 0 where no pixel count applies, as for contrast.
    void Offend(const QWidget* widget, const std::string& problem, int missing) {
        m_offences.push_back({ControlLabel(widget), problem, missing});
    }

    // The text's size against the space the control gives it.
    void Fit(const QWidget* widget, const std::string& what, QSize needed, QSize available) {
        // For example, needing 120x16 in 100x18 gives wide 20 and high -2, which is an offence
        // with 20 px missing.
        const int wide = needed.width() - available.width();
        const int high = needed.height() - available.height();
        if (wide <= 0 && high <= 0)
            return;
        std::ostringstream problem;
        problem << what << " needs " << needed.width() << "x" << needed.height() << " px, has "
                << available.width() << "x" << available.height();
        Offend(widget, problem.str(), std::max(wide, high));
    }

    void CheckText(const QWidget* widget) {
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty())
                return;
            // The contents rect, shrunk by the label's margin on every side.
            const QRect space = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                               -label->margin(), -label->margin());
            const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
            // A word-wrapped label is bounded to its space's width, so boundingRect wraps and any
            // excess shows in height. Other labels are unbounded, so excess shows in width.
            const QRect bounds(0, 0, label->wordWrap() ? space.width() : kUnbounded, kUnbounded);
            QSize needed =
                metrics.boundingRect(bounds, flags | Qt::AlignLeft | Qt::AlignTop, label->text()).size();
            // Laid-out text is a pixel or so taller than its lines; a line takes the font's height, as the
            // dialog units do.
            const int slack =
                metrics.boundingRect(bounds, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("A")).height() -
                metrics.height();
            needed.setHeight(needed.height() - std::max(slack, 0));
            Fit(widget, "text", needed, space.size());
            return;
        }
        if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
            if (group->title().isEmpty())
                return;
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.lineWidth = 1;
            option.textAlignment = group->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            // For example, a caption from x 8 to 87 needs 88 + 8 = 96 px of the group's width.
            const QRect caption =
                group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            // The caption keeps the gap to the right edge that it has to the left one.
            Fit(widget, "caption", QSize(caption.right() + 1 + caption.left(), caption.height()),
                QSize(group->width(), group->height()));
            return;
        }
        if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                return;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // Check and radio boxes measure their own contents rect. A default push button is
            // flagged as default so subElementRect measures it with that feature.
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            if (qobject_cast<const QCheckBox*>(button))
                contents = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<const QRadioButton*>(button))
                contents = QStyle::SE_RadioButtonContents;
            else if (auto* push = qobject_cast<const QPushButton*>(button); push && push->isDefault())
                option.features |= QStyleOptionButton::DefaultButton;
            const QRect space = button->style()->subElementRect(contents, &option, button);
            // Width of the text as drawn, without mnemonic ampersands, and one line of height.
            const QSize needed(metrics.horizontalAdvance(Shown(button->text())), metrics.height());
            Fit(widget, "text", needed, space.size());
            return;
        }
        if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
            if (combo->currentText().isEmpty())
                return;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.currentText = combo->currentText();
            option.frame = combo->hasFrame();
            // Only the edit field counts, not the drop-down arrow.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            Fit(widget, "text", QSize(metrics.horizontalAdvance(combo->currentText()), metrics.height()),
                field.size());
            return;
        }
        if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            // An edit scrolls its text sideways; a line of the font must fit in its height.
            const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
            // A needed width of 0 leaves only the height checked. The frame is taken off at the
            // top and the bottom.
            Fit(widget, "line", QSize(0, metrics.height()), QSize(edit->width(), edit->height() - 2 * frame));
        }
    }

    // A label's text keeps its contrast on the background it is drawn on (a disabled one is exempt).
    void CheckContrast(const QWidget* widget) {
        auto* label = qobject_cast<const QLabel*>(widget);
        if (!label || label->text().isEmpty() || !label->isEnabled())
            return;
        // Both colours come from the label's own palette roles. A shortfall is reported with 0 px
        // missing, since no pixel count applies.
        const QColor text = label->palette().color(label->foregroundRole());
        const QColor background = label->palette().color(label->backgroundRole());
        const double ratio = ContrastRatio(
            Rgb{static_cast<uint8_t>(text.red()), static_cast<uint8_t>(text.green()),
                static_cast<uint8_t>(text.blue())},
            Rgb{static_cast<uint8_t>(background.red()), static_cast<uint8_t>(background.green()),
                static_cast<uint8_t>(background.blue())});
        if (ratio >= kMinimumTextContrast)
            return;
        std::ostringstream problem;
        problem << "text " << text.name().toStdString() << " on " << background.name().toStdString()
                << " has a contrast of " << std::fixed << std::setprecision(2) << ratio << ":1, below "
                << kMinimumTextContrast << ":1";
        Offend(widget, problem.str(), 0);
    }

    // A text view shows whole rows: none is cut at its top or bottom edge.
    void CheckRows(const QWidget* widget) {
        auto* view = qobject_cast<const QTextEdit*>(widget);
        if (!view)
            return;
        const QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
        // The visible band in document coordinates, from the scroll position down one viewport
        // height.
        const double top = view->verticalScrollBar()->value();
        const double bottom = top + view->viewport()->height();
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            const QRectF rect = layout->blockBoundingRect(block);
            // The half-pixel tolerance keeps rounding from counting as a cut. For example, with a
            // band of 0 to 100, a block from 90 to 110 is cut at the bottom: 10 of 20 px shown, 10
            // missing.
            const bool cutAtTop = rect.top() < top - 0.5 && rect.bottom() > top + 0.5;
            const bool cutAtBottom = rect.top() < bottom - 0.5 && rect.bottom() > bottom + 0.5;
            if (!cutAtTop && !cutAtBottom)
                continue;
            const double shown = std::min(rect.bottom(), bottom) - std::max(rect.top(), top);
            std::ostringstream problem;
            problem << "row " << block.blockNumber() << " is cut at the " << (cutAtTop ? "top" : "bottom")
                    << ": " << std::lround(shown) << " of " << std::lround(rect.height()) << " px shown";
            Offend(widget, problem.str(), static_cast<int>(std::lround(rect.height() - shown)));
        }
    }

    void CheckTabs(const QTabWidget* tabs) {
        const QTabBar* bar = tabs->tabBar();
        const QFontMetrics metrics = bar->fontMetrics();
        // The bar's preferred width for all its tabs, against the whole sheet's width.
        const int needed = bar->sizeHint().width();
        if (needed > tabs->width()) {
            std::ostringstream problem;
            problem << "tabs need " << needed << " px, sheet has " << tabs->width();
            Offend(bar, problem.str(), needed - tabs->width());
        }
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            const int text = metrics.horizontalAdvance(Shown(bar->tabText(i)));
            if (text > tab.width())
                Offend(bar, "tab \"" + bar->tabText(i).toStdString() + "\" is narrower than its text",
                       text - tab.width());
        }
    }

    // Every cell of a property grid shows its whole text.
    void CheckGrid(const QTreeWidget* tree) {
        const QFontMetrics metrics = tree->fontMetrics();
        // The focus frame's horizontal margin plus one, on both sides of the text.
        const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
            const QTreeWidgetItem* item = *it;
            if (item->isHidden())
                continue;
            int depth = 0;
            for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent())
                ++depth;
            // The first column is indented once per ancestor, plus once more when the root is
            // decorated. For example, an indentation of 20 at depth 1 with decoration gives 40.
            const int indent = tree->indentation() * (depth + (tree->rootIsDecorated() ? 1 : 0));
            // An item spanning the first column is checked only as column 0, against the whole
            // viewport width.
            const int columns = item->isFirstColumnSpanned() ? 1 : tree->columnCount();
            for (int column = 0; column < columns; ++column) {
                if (item->text(column).isEmpty())
                    continue;
                int cell =
                    item->isFirstColumnSpanned() ? tree->viewport()->width() : tree->columnWidth(column);
                // The last column stretches to the viewport's end, so it gets the larger of its
                // set width and the rest of the viewport.
                if (column == tree->columnCount() - 1 && !item->isFirstColumnSpanned())
                    cell =
                        std::max(cell, tree->viewport()->width() - tree->header()->sectionPosition(column));
                const int needed =
                    metrics.horizontalAdvance(item->text(column)) + margin + (column == 0 ? indent : 0);
                if (needed > cell) {
                    std::ostringstream problem;
                    problem << "cell \"" << item->text(column).toStdString() << "\" needs " << needed
                            << " px, column " << column << " has " << cell;
                    Offend(tree, problem.str(), needed - cell);
                }
            }
        }
    }

    void CheckInsideParent(const QWidget* widget) {
        const QWidget* parent = widget->parentWidget();
        if (!parent)
            return;
        const QRect area = parent->rect();
        // The geometry is in the parent's coordinates, so it compares directly with the parent's
        // rect.
        const QRect place = widget->geometry();
        if (area.contains(place))
            return;
        // The largest overshoot on any side. For example, 90,0 20x10 inside 100x50 gives 109 - 99
        // = 10 px at the right.
        const int missing = std::max({area.left() - place.left(), area.top() - place.top(),
                                      place.right() - area.right(), place.bottom() - area.bottom()});
        std::ostringstream problem;
        problem << "lies outside its " << (parent == m_root ? "dialog" : "page") << " (" << place.x() << ","
                << place.y() << " " << place.width() << "x" << place.height() << " in " << area.width() << "x"
                << area.height() << ")";
        Offend(widget, problem.str(), missing);
    }

    // Siblings the template keeps apart stay apart.
    void CheckSiblings() {
        // The same widgets that got the per-control checks in Run.
        std::vector<const QWidget*> placed;
        for (const QWidget* widget : m_root->findChildren<QWidget*>())
            if (widget->isVisibleTo(m_root) && FromTemplate(widget))
                placed.push_back(widget);
        for (size_t a = 0; a < placed.size(); ++a) {
            for (size_t b = a + 1; b < placed.size(); ++b) {
                const QWidget* first = placed[a];
                const QWidget* second = placed[b];
                // Only pairs with the same parent whose template rects stay apart are checked.
                // Pairs the template lets overlap are left alone.
                if (first->parentWidget() != second->parentWidget() ||
                    TemplateRect(first).intersects(TemplateRect(second)))
                    continue;
                const QRect overlap = first->geometry().intersected(second->geometry());
                if (overlap.isEmpty())
                    continue;
                // The smaller side of the overlap is reported as the missing pixels.
                Offend(first, "overlaps control " + ControlLabel(second),
                       std::min(overlap.width(), overlap.height()));
            }
        }
    }

    const QWidget* m_root;
    std::vector<LayoutOffence> m_offences;
};

} // namespace

std::vector<LayoutOffence> CheckLayout(const QWidget* root) {
    // A fresh Checker per call, so offences from one dialog never carry over to the next.
    return Checker(root).Run();
}

std::string DescribeOffences(const std::string& dialog, const std::vector<LayoutOffence>& offences) {
    std::ostringstream lines;
    for (const LayoutOffence& offence : offences) {
        lines << dialog << ": control " << offence.control << ": " << offence.problem;
        // The pixel count is shown only when positive, so contrast lines end at the problem text.
        if (offence.missingPixels > 0)
            lines << ": " << offence.missingPixels << " px missing";
        lines << "\n";
    }
    return lines.str();
}

void ExpectLayoutFits(const QWidget* root, const std::string& dialog) {
    const std::vector<LayoutOffence> offences = CheckLayout(root);
    // The failure message lists one line per offence, prefixed with the dialog's name.
    EXPECT_TRUE(offences.empty()) << DescribeOffences(dialog, offences);
}

} // namespace uitest
