/*
 * Sets up the detail editor dialog over a temporary project for the UI tests and reads its state
 * back. StartEditor writes the given INI texts and a config naming one of them into m_folder,
 * loads that project, puts the fixture's main dialog and a new detail dialog into the globals, and
 * shows the dialog. It then runs the image-changed message it posted. TearDown undoes this in
 * reverse order. SaveDialogs answers each save prompt with the next queued path.
 */
#include "tests/ui/EditorFixture.h"

#include "core/Broadcast.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "ui/DetailDlgLink.h"

namespace uitest {

// Paths come out in the order tests pushed them. An empty queue answers nullopt, as a cancelled
// dialog would.
std::optional<std::string> SaveDialogs::GetSaveFileName(QWidget*, const OpenFileRequest&) {
    if (savePaths.empty())
        return std::nullopt;
    std::string path = savePaths.front();
    savePaths.pop_front();
    return path;
}

void EditorFixture::StartEditor(const std::vector<std::pair<std::string, std::string>>& iniFiles,
                                std::string iniName) {
    EnsureApplication();
    for (const auto& [name, text] : iniFiles)
        m_folder.Write(name, text);
    // With no name given, the first file becomes the project's INI, so iniFiles must then be
    // non-empty: front() on an empty vector is undefined.
    if (iniName.empty())
        iniName = iniFiles.front().first;
    m_folder.Write("config.ini", "[Quillix Config]\nIni Name=" + iniName + "\n");
    LoadProject(m_folder.File("config.ini"));
    g_pDevTypeInfo->LoadDefaultImage(*g_pIcTypeIni);
    g_pMainDlg = &m_main;
    m_dlg = std::make_unique<CDetailDlg>(nullptr);
    g_pDetailDlg = m_dlg.get();
    m_dlg->ReloadSettings();
    m_dlg->ShowAt(QPoint(0, 0));
    m_dlg->PostMessage(UM_IMAGE_CHANGED, 1, 0);
    // Runs the UM_IMAGE_CHANGED just posted, so the dialog has handled the image before
    // StartEditor returns.
    PumpPending();
}

void EditorFixture::TearDown() {
    // The dialog goes first, then its global, then the project: the reverse of the order
    // StartEditor set them up.
    m_dlg.reset();
    g_pDetailDlg = nullptr;
    UnloadProject();
}

std::vector<std::string> EditorFixture::Tabs() const {
    std::vector<std::string> tabs;
    for (int i = 0; i < m_dlg->Sheet()->count(); ++i)
        tabs.push_back(m_dlg->Sheet()->tabText(i).toStdString());
    return tabs;
}

uint8_t* EditorFixture::Image() const {
    return g_pDevTypeInfo->GetDataUp();
}

// Keeps only the id and wParam of each message posted to the fixture's main dialog, so tests can
// compare them with a plain vector of pairs.
std::vector<std::pair<uint32_t, uintptr_t>> EditorFixture::MainPosted() const {
    std::vector<std::pair<uint32_t, uintptr_t>> posted;
    for (const testsupport::PostedMessage& message : m_main.Posted())
        posted.emplace_back(message.id, message.wParam);
    return posted;
}

} // namespace uitest
