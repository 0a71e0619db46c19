/*
 * Page 1 shows the IC type's properties as a two-column tree, grouped by group name, whose value
 * cell is either a free-text cell or a combo box of options. LoadUserSetting reads the property
 * list and show style from the IC-type settings, rebuilds the grid, then fills each value and
 * background from the upload image through LoadBinaryInfo. Edits in a text cell or a combo go
 * through OnPropertyChanged, which parses the text, writes it into the image and has the detail
 * dialog scroll to and highlight the written bytes. m_bFilling is set while the code fills the
 * grid, so those changes are not written back. The Find box and its keys select the entry that
 * FindPropertyName returns.
 */
#include "ui/editor/DetailPage1.h"

#include "device/DevTypeInfo.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "platform/Clock.h"
#include "ui/DetailDlgLink.h"
#include "ui/QtText.h"
#include "ui/ResultDialog.h"
#include "ui/editor/AdvnProp.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include <algorithm>

namespace {

QColor ToColour(const Rgb& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// autoFillBackground is needed so the label paints the palette's Window colour, which turns it
// into a solid swatch.
QLabel* Swatch(QWidget* parent, int id, const QColor& colour) {
    auto* swatch = new QLabel(parent);
    swatch->setObjectName(ControlName(id));
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    return swatch;
}

} // namespace

// Page 1 passes 0 as its load message, because in the base class only pages 2 to 6 load themselves
// through a message.
CDetailPage_1::CDetailPage_1() : CDetailPage(1, 0) {
    m_pGrid = new QTreeWidget(this);
    m_pGrid->setObjectName(ControlName(IDC_GRID));
    m_pGrid->setColumnCount(2);
    m_pGrid->setHeaderHidden(true);
    m_pGrid->setRootIsDecorated(true);
    // Only entries flagged editable take these triggers, and only entries without options get that
    // flag; the other entries edit through their combo box.
    m_pGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                             QAbstractItemView::EditKeyPressed);
    Place(m_pGrid, {0, 18, 337, 134});
    m_pDescription = new QLabel(this);
    m_pDescription->setWordWrap(true);
    m_pDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pDescription->setFrameShape(QFrame::StyledPanel);
    Place(m_pDescription, {0, 152, 337, 30});

    auto* find = new QPushButton(QStringLiteral("Find (F3)"), this);
    find->setObjectName(ControlName(IDC_FIND));
    find->setAutoDefault(false);
    Place(find, {178, 3, 50, 12});
    m_pFindText = new QLineEdit(this);
    m_pFindText->setObjectName(ControlName(IDC_FIND_TEXT));
    Place(m_pFindText, {238, 3, 100, 12});

    // The swatches are bitmaps that end where their labels begin; "User Setting" takes the free space
    // before the second swatch.
    QLabel* userSwatch = Swatch(this, IDC_SWATCH_USER, QColor(199, 237, 204));
    Place(userSwatch, {11, 4, 22, 10});
    auto* userLabel = new QLabel(QStringLiteral("User Setting"), this);
    userLabel->setObjectName(ControlName(IDC_USER_SETTING));
    Place(userLabel, {35, 5, 50, 8});
    QLabel* fwSwatch = Swatch(this, IDC_SWATCH_FW, QColor(255, 255, 160));
    Place(fwSwatch, {90, 4, 22, 10});
    auto* dependsLabel = new QLabel(this);
    dependsLabel->setObjectName(ControlName(IDC_DEPENDS_ON_FW));
    Place(dependsLabel, {114, 5, 55, 8});
    // These are kept together so that InitUI can show or hide all four at once from the show
    // style.
    m_Legend = {userSwatch, userLabel, fwSwatch, dependsLabel};

    connect(find, &QPushButton::clicked, this, [this] { OnFind(); });
    // Enter and F3 anywhere in the page search for the next entry.
    for (QKeySequence key :
         {QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        // With this context the keys act only while focus is inside this page or its children, so
        // other pages keep Enter and F3.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { OnFind(); });
    }
    // itemChanged also fires when the code sets text or backgrounds, so m_bFilling and the column
    // test filter those out. The linear search maps the item to its position, and group items are
    // not in m_Entries, so they never reach OnPropertyChanged.
    connect(m_pGrid, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_bFilling || column != kValueColumn)
            return;
        for (size_t i = 0; i < m_Entries.size(); ++i)
            if (m_Entries[i] == item)
                OnPropertyChanged(i);
    });
    // The description pane shows the name column's tooltip, which holds the property description;
    // group items have none and leave it blank.
    connect(m_pGrid, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        m_pDescription->setText(item ? item->toolTip(kNameColumn) : QString());
    });
}

// The order matters: the settings define the grid, the grid must exist before values are read, and
// the refresh and enabling need the page window.
void CDetailPage_1::LoadUserSetting() {
    ReadSettings();
    InitUI();
    LoadBinaryInfo();
    if (WindowExists())
        RefreshControls();
    if (WindowExists())
        setEnabled(HasValidImage());
}

void CDetailPage_1::ReadSettings() {
    TraceScope scope("CDetailPage_1::LoadUserSetting", kTraceApp);
    TraceLine(scope, "LoadUserSetting Begin : %d\n", static_cast<int>(platform::GetTickCount()));
    // Without IC-type settings, the show style is 0 and the property list stays empty, so the grid
    // ends up empty.
    m_nShowStyle = g_pIcTypeIni ? g_pIcTypeIni->GetShowStyle() : 0;
    m_Properties.clear();
    TraceLine(scope, "LoadUserSetting Tag1 :  %d\n", static_cast<int>(platform::GetTickCount()));
    if (g_pIcTypeIni)
        m_Properties = g_pIcTypeIni->GetProperties(g_ProjectType, g_BusType);
    TraceLine(scope, "LoadUserSetting End :   %d\n", static_cast<int>(platform::GetTickCount()));
}

void CDetailPage_1::InitUI() {
    // These texts are loaded before the grid is filled, because LoadBinaryInfo passes them to
    // DisplayProperty.
    m_strDependsOnFw = LoadMessage(IDS_DEPENDS_ON_FW);
    m_strNoOption = LoadMessage(IDS_NO_CORRECT_OPTION);
    // The legend is visible only when bit 0 of the show style is set.
    for (QWidget* legend : m_Legend)
        legend->setVisible((m_nShowStyle & 1) != 0);

    m_bFilling = true;
    m_pGrid->clear();
    m_Entries.clear();
    // Groups keep their first-seen order. For example, properties in groups A, B, A give two
    // top-level items A and B, and the third property goes under A.
    std::vector<std::pair<std::string, QTreeWidgetItem*>> groups;
    for (const PropertyLayout& property : m_Properties) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& known) { return known.first == property.strGroupName; });
        if (group == groups.end()) {
            auto* item = new QTreeWidgetItem(m_pGrid, QStringList{ToQt(property.strGroupName)});
            item->setFirstColumnSpanned(true);
            groups.emplace_back(property.strGroupName, item);
            group = groups.end() - 1;
        }
        auto* entry = new QTreeWidgetItem(group->second, QStringList{ToQt(property.strName)});
        entry->setToolTip(kNameColumn, ToQt(property.strDescription));
        entry->setData(kNameColumn, Qt::UserRole, property.byIndex);
        // Each property pushes exactly one entry, so m_Entries[i] matches m_Properties[i].
        // LoadBinaryInfo, ValueText and OnPropertyChanged rely on this.
        const size_t position = m_Entries.size();
        m_Entries.push_back(entry);
        // A property without options gets an editable text cell, left empty until the image is
        // read.
        if (property.options.empty()) {
            entry->setFlags(entry->flags() | Qt::ItemIsEditable);
            entry->setText(kValueColumn, QString());
            continue;
        }
        // The combo box has no parent here; setItemWidget gives it to the tree, which takes
        // ownership.
        auto* choices = new QComboBox();
        // Duplicate option texts are added once. For example, options {On, Off, On} give two
        // items.
        for (const std::string& option : property.options)
            if (choices->findText(ToQt(option), Qt::MatchExactly) < 0)
                choices->addItem(ToQt(option));
        // Starting on the last option is only a placeholder until LoadBinaryInfo sets the image's
        // value.
        choices->setCurrentText(ToQt(property.options.back()));
        m_pGrid->setItemWidget(entry, kValueColumn, choices);
        // activated fires only on a user's choice, not on setCurrentText, so values set by code
        // are not written back. The position is captured by value.
        connect(choices, &QComboBox::activated, this, [this, position] { OnPropertyChanged(position); });
    }
    m_pGrid->expandAll();
    // The name column is as wide as the longest name, leaving the value column a third of the grid.
    m_pGrid->resizeColumnToContents(kNameColumn);
    // For example, in a 600 px wide grid the name column fits its contents, but is kept between
    // 100 dialog units in pixels and 400 px.
    const int widest = m_pGrid->width() * 2 / 3;
    m_pGrid->setColumnWidth(
        kNameColumn, std::clamp(m_pGrid->columnWidth(kNameColumn), DluToPixelsX(100, m_units), widest));
    m_bFilling = false;
}

QString CDetailPage_1::ValueText(size_t position) const {
    QTreeWidgetItem* entry = m_Entries[position];
    // An entry with options keeps its value in the combo box, not in the item's own text.
    if (auto* choices = qobject_cast<QComboBox*>(m_pGrid->itemWidget(entry, kValueColumn)))
        return choices->currentText();
    return entry->text(kValueColumn);
}

void CDetailPage_1::SetValueText(size_t position, const QString& text) {
    QTreeWidgetItem* entry = m_Entries[position];
    if (auto* choices = qobject_cast<QComboBox*>(m_pGrid->itemWidget(entry, kValueColumn))) {
        // A text that is not one of the options (the "no option" and "Depends on FW" texts) is shown as is.
        choices->setEditable(choices->findText(text, Qt::MatchExactly) < 0);
        choices->setCurrentText(text);
        if (choices->isEditable())
            choices->lineEdit()->setReadOnly(true);
        return;
    }
    entry->setText(kValueColumn, text);
}

void CDetailPage_1::LoadBinaryInfo() {
    // Without a page window or a valid image, the previous values stay in the grid.
    if (!WindowExists() || !HasValidImage())
        return;
    ImageFields fields = g_pDevTypeInfo->UploadFields();
    m_bFilling = true;
    // The loop is bounded by both lists, so a grid shorter than the property list is never indexed
    // past its end.
    for (size_t i = 0; i < m_Properties.size() && i < m_Entries.size(); ++i) {
        const PropertyLayout& property = m_Properties[i];
        const ImageFields::PropertyReading reading = fields.ReadProperty(property);
        const PropertyDisplay display = DisplayProperty(property, reading.dwValue, reading.dwEnable,
                                                        m_nShowStyle, m_strDependsOnFw, m_strNoOption);
        SetValueText(i, ToQt(display.text));
        // An entry without a background gets the default brush, which clears a colour left from an
        // earlier load.
        const QBrush brush = display.background ? QBrush(ToColour(*display.background)) : QBrush();
        m_Entries[i]->setBackground(kNameColumn, brush);
        m_Entries[i]->setBackground(kValueColumn, brush);
        // An entry with options shows a combo box over its value cell: it takes the colour as well.
        if (auto* choices = qobject_cast<QComboBox*>(m_pGrid->itemWidget(m_Entries[i], kValueColumn))) {
            // The colours start from the grid's palette each time, so a combo box whose entry lost
            // its colour goes back to the default.
            QPalette colours = m_pGrid->palette();
            if (display.background) {
                colours.setColor(QPalette::Button, brush.color());
                colours.setColor(QPalette::Base, brush.color());
                colours.setColor(QPalette::Window, brush.color());
            }
            choices->setPalette(colours);
        }
    }
    m_bFilling = false;
}

void CDetailPage_1::RefreshControls() {
    m_pFindText->setText(ToQt(m_strFind));
    FindControl<QLabel>(this, IDC_DEPENDS_ON_FW)->setText(ToQt(m_strDependsOnFw));
}

void CDetailPage_1::EnableControls(uint32_t devBusy, uint32_t downBusy) {
    if (WindowExists())
        setEnabled(devBusy == 0 && downBusy == 0 && HasValidImage());
}

// A combo entry writes at once through OnPropertyChanged. A text entry's setText emits
// itemChanged, which writes unless m_bFilling is set.
void CDetailPage_1::EditValue(size_t position, const std::string& text) {
    QTreeWidgetItem* entry = m_Entries.at(position);
    if (auto* choices = qobject_cast<QComboBox*>(m_pGrid->itemWidget(entry, kValueColumn))) {
        choices->setEditable(false);
        choices->setCurrentText(ToQt(text));
        OnPropertyChanged(position);
        return;
    }
    entry->setText(kValueColumn, ToQt(text));
}

void CDetailPage_1::OnPropertyChanged(size_t position) {
    // An out-of-range position, or a missing device or IC-type object, does nothing.
    if (position >= m_Properties.size() || !g_pDevTypeInfo || !g_pIcTypeIni)
        return;
    const PropertyLayout& property = m_Properties[position];
    const uint32_t value =
        PropertyValueToStore(property, ParsePropertyText(property, FromQt(ValueText(position))));
    // A value that cannot be written (or that the field cannot hold whole) leaves the image as it was,
    // and the grid shows again what the image holds.
    if (!g_pDevTypeInfo->UploadFields().WriteProperty(property, value)) {
        LoadBinaryInfo();
        return;
    }
    // Without the detail dialog the image is still written, but nothing is highlighted.
    if (!g_pDetailDlg)
        return;
    // The last write position is read and reset here. The highlight length comes from the field's
    // data mode.
    const uint8_t written = TakeLastWritePos();
    NotifyEdit(written, {{written, PropertyHighlightLength(property.field.byDataMode)}});
}

void CDetailPage_1::OnFind() {
    // The Find button and shortcuts do nothing while the page is hidden.
    if (!isVisible())
        return;
    m_strFind = FromQt(m_pFindText->text());
    m_pGrid->expandAll();
    // selected stays -1 when the current item is a group or there is none.
    int selected = -1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i] == m_pGrid->currentItem())
            selected = static_cast<int>(i);
    std::vector<std::string> names;
    for (const PropertyLayout& property : m_Properties)
        names.push_back(property.strName);
    // The index into names is also an index into m_Entries, because both follow m_Properties.
    const int found = FindPropertyName(names, selected, m_strFind);
    if (found < 0)
        return;
    m_pGrid->setCurrentItem(m_Entries[static_cast<size_t>(found)]);
    m_pGrid->scrollToItem(m_Entries[static_cast<size_t>(found)]);
}
