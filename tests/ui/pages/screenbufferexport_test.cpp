// The export of a measuring page's buffers as an analyser project: the
// names the exported measurements are given before the exporter sees them.

#include "ui/pages/screenmodul.h"

#include "files/processor.h"
#include "model/buffer/databuffer.h"
#include "model/project/measpoint.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "ui/dialogs/texteditdlg.h"

#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// A bare measuring page: its overrides do nothing but supply a name, so what the test sees comes
// from ScreenModul.
class ExportPage : public ScreenModul
{
  public:
    // The window is destroyed here, while the object is still an ExportPage; in the base
    // destructor, virtual calls would no longer reach these overrides. The check covers a page
    // whose window was not created.
    ~ExportPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    void Cleanup(int) override {}
    CString GetName() override { return L"export"; }
    void FillKeys() override {}
    void FillKeysOld() override {}
    void UpdateTitle() override {}
    void StopMeas() override {}
    void OnMeasStopped() override {}
};

class BufferExportTest : public uitest::KeyModelTest
{
  protected:
    void SetUp() override
    {
        // The base goes first because it provides env_, whose main window is the page's parent.
        uitest::KeyModelTest::SetUp();
        page = std::make_unique<ExportPage>();
        ASSERT_TRUE(page->Create(env_->main()));
        gui::PumpMessages(false);
    }
    void TearDown() override
    {
        page.reset();
        // The installed handler is static and captures locals of the test by reference, so it must
        // not outlive the test.
        ScreenModul::InstallBufferExport(nullptr);
        uitest::KeyModelTest::TearDown();
    }

    kr7test::TempDir dir;
    std::unique_ptr<ExportPage> page;
};

// Each buffer's item is named by its measurement's one-line description,
// cut to what an item name holds; the exporter sees the names in the
// buffers' order.
TEST_P(BufferExportTest, EachBufferIsNamedByItsDescription)
{
    // Channels are stored from 0 but described from 1: channels 0 and 1 read "ch:1;2", and the
    // second case's channel 1 reads "ch:2".
    k7700::DataCellTypeParam smax = buftest::type_record(k7700::DT_COMPLEX_SMAX);
    *smax.GetFmin() = 10.0f;
    *smax.GetFmax() = 10000.0f;
    *smax.GetFs() = 32768.0f;
    *smax.GetChannel() = 0;
    *smax.GetChannel2() = 1;
    *smax.GetSamples() = 65536u;
    k7700::DataCellTypeParam second = buftest::time_type(1024);
    *second.GetChannel() = 1;
    struct Case {
        k7700::DataCellTypeParam record;
        std::wstring name;
    };
    // The cut falls inside the last number: NS:65536 loses its final three digits and reads NS:65.
    const Case cases[] = {
        {buftest::time_type(), L"time ch:1 B:10-1000Hz FS:4096Hz NS:4"},
        {second, L"time ch:2 B:10-1000Hz FS:4096Hz NS:1024"},
        // 52 characters, of which 49 stay.
        {smax, L"complex Smax ch:1;2 B:10-10000Hz FS:32768Hz NS:65"},
    };
    std::vector<std::unique_ptr<k7700::DataBuffer>> owned;
    // Plain pointers in the order of `owned`, which keeps the buffers alive during the export.
    std::vector<k7700::DataBuffer*> buffers;
    std::vector<std::wstring> want;
    for (const Case& c : cases) {
        owned.push_back(buftest::make_buffer(c.record));
        ASSERT_NE(owned.back(), nullptr);
        // A name that must be gone afterwards, so an export that skipped the renaming would show
        // up.
        owned.back()->item.name = L"old";
        buffers.push_back(owned.back().get());
        want.push_back(c.name);
    }

    std::vector<std::wstring> seen;
    std::wstring seenName;
    // Stands in for the exporter and copies the names at the moment of the call, each under its
    // buffer's lock. It returns no processor, so no export work follows.
    ScreenModul::InstallBufferExport([&](const std::wstring&, const std::wstring& name,
                                         const k7700::MeasPointSettings&,
                                         const std::vector<k7700::DataBuffer*>& exported) {
        seenName = name;
        for (k7700::DataBuffer* buffer : exported) {
            std::lock_guard guard(buffer->GetLock());
            seen.push_back(buffer->item.name);
        }
        return std::unique_ptr<Processor>();
    });
    uitest::DialogScript script;
    // Accepts the proposed project name unchanged; "Test" arrives at the exporter as "Test01".
    script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_RETURN);
    script.start();
    const std::wstring folder = (dir / "KR7analyser").wstring();
    page->ExportBuffers(folder, CString(L"Exporting"), k7700::MeasPointSettings{}, buffers, CString(L"Test"));
    // Shows that the name dialog really opened and was answered.
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(seenName, L"Test01");
    EXPECT_EQ(seen, want);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BufferExportTest, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
