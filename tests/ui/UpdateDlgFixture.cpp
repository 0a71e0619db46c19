/*
 * Drives one firmware-update dialog against the simulated reader without a modal loop. Prepare
 * must run first: it writes chip.ini and config.ini into the simulator's folder and loads the
 * project. Show then creates the dialog and sets its global pointer and hooks, and TearDown closes
 * the dialog and undoes both steps. The control helpers find widgets by dialog ID in the current
 * dialog.
 */
#include "tests/ui/UpdateDlgFixture.h"

#include "app/QuillixApp.h"
#include "core/UpdateDialogHooks.h"
#include "device/DevTypeInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "worker/VrkThread.h"

#include <QPalette>
#include <QPushButton>

void UpdateDlgFixture::Prepare(const std::string& preset, uint32_t customizeUI, const std::string& config,
                               const std::function<void(std::string&)>& editIni) {
    uitest::EnsureApplication();
    ReadShortVersion("1.00.0.0");
    m_sim = std::make_unique<testsupport::SimReader>(preset);
    std::string ini = uitest::SourceText("examples/flash-usb.ini");
    const std::string header = "[Quillix Config]\n";
    // Inserted directly after the section header; customizeUI 3, for example, gives "[Quillix
    // Config]\nCustomize UI=3\n". editIni runs afterwards and sees that line.
    ini.insert(ini.find(header) + header.size(), "Customize UI=" + std::to_string(customizeUI) + "\n");
    if (editIni)
        editIni(ini);
    m_sim->Write("chip.ini", ini);
    // config.ini names chip.ini and takes any extra lines from `config`.
    m_sim->Write("config.ini", "[Quillix Config]\nIni Name=chip.ini\n" + config);
    uitest::LoadProject(m_sim->File("config.ini"));
}

void UpdateDlgFixture::SetHooks(QWidget* dialog) {
    // dynamic_cast yields null for a dialog that lacks a hook interface, so only the matching
    // hooks are set.
    g_pPatchPkgDlg3Hooks = dynamic_cast<IPatchPkgDlg3Hooks*>(dialog);
    g_pPatchPkgDlg6Hooks = dynamic_cast<IPatchPkgDlg6Hooks*>(dialog);
}

void UpdateDlgFixture::TearDown() {
    if (m_dlg) {
        // Events are pumped until the dialog reports its end; only then are the worker thread
        // deleted and the pointers cleared.
        m_dlg->reject();
        EXPECT_TRUE(uitest::PumpUntil([&] { return m_dlg->HasEnded(); }));
        DeleteVrkThread();
        *m_pointer = nullptr;
        g_pPatchPkgDlg3Hooks = nullptr;
        g_pPatchPkgDlg6Hooks = nullptr;
        // The global pointer and hooks are already cleared here, so no code finds the dialog after
        // it is destroyed.
        m_dlg.reset();
    }
    // Runs even when Show was never called, undoing Prepare. Customize UI returns to 0 for the
    // next test.
    uitest::UnloadProject();
    g_dwCustomizeUI = 0;
}

void UpdateDlgFixture::WaitForBoxes(size_t count) {
    ASSERT_TRUE(uitest::PumpUntil([&] { return m_boxes.shown.size() >= count; })) << m_boxes.shown.size();
    // Also handles the events caused by the answer to the last box.
    uitest::PumpPending();
}

std::string UpdateDlgFixture::Text(int id) {
    // Reads the "text" property, so it serves labels, buttons and edits alike.
    return Control<QWidget>(id)->property("text").toString().toStdString();
}

QColor UpdateDlgFixture::TextColour(int id) {
    return Control<QWidget>(id)->palette().color(QPalette::WindowText);
}

QColor UpdateDlgFixture::ColourOfTone(StatusTone tone) {
    const std::optional<Rgb> colour = ToneColour(tone);
    // A tone without a colour of its own is drawn in the dialog's text colour.
    return colour ? QColor(colour->r, colour->g, colour->b) : m_dlg->palette().color(QPalette::WindowText);
}

std::string UpdateDlgFixture::ShownText(int id) {
    QWidget* control = Control<QWidget>(id);
    // isVisibleTo judges visibility relative to the dialog, whether or not the dialog itself is on
    // screen.
    return control && control->isVisibleTo(m_dlg.get()) ? Text(id) : std::string();
}

bool UpdateDlgFixture::Enabled(int id) {
    return Control<QWidget>(id)->isEnabled();
}

void UpdateDlgFixture::Click(int id) {
    Control<QPushButton>(id)->click();
}

void UpdateDlgFixture::ClickWhenEnabled(int id) {
    ASSERT_TRUE(uitest::PumpUntil([&] { return Enabled(id); })) << id;
    Click(id);
}

std::string UpdateDlgFixture::FirmwareFromReader(const std::string& name, int reader) {
    const std::string path = m_sim->File(name);
    // For reader 0 the simulator runs "read 0 flash <path>", writing the reader's flash to that
    // file.
    m_sim->MustSim("read " + std::to_string(reader) + " flash " + path);
    return path;
}
