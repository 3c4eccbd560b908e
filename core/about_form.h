#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/ports/about_view.h"
#include "core/ports/file_exe.h"

namespace pendrel {

// frmAbout: what the About dialog does, drawn by an AboutView. One form serves one opening,
// from loading to closing.
class AboutForm final : public AboutEvents {
public:
    // `linkOpener` is what the links hand their targets to; with none they do nothing.
    AboutForm(AboutView& view, clsFileExe* linkOpener) : m_view(view), m_linkOpener(linkOpener) {}

    // AboutEvents
    void Form_Load() override;
    void DpiChanged() override;
    void Clicked(AboutControlId control) override;
    void KeyPressed(DialogKey key) override;
    void QueryUnload() override;

    void lblGoTo_Click(int16_t index);
    void cmdOK_Click();

private:
    void Layout();
    void CentreOnOwner();

    AboutView& m_view;
    clsFileExe* m_linkOpener;
};

}  // namespace pendrel
