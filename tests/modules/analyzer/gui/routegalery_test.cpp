// The pictures beside the analyser page's item list, in the running window:
// a machine's pictures from the project's picture folder follow the list's
// current row, a swipe pages through them, a picture that is missing or not
// a picture shows the failure text in its place, and an item without
// pictures hides the window.
//
// With KR7_SCREENSHOTS=<folder> the test writes PNGs of the gallery.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "modules/analyzer/gui/routegalery.h"
#include "platform/gui/picture.h"
#include "text/errortexts.h"

#include "tests/model/project/project_testutil.h"

#include <QImage>

namespace
{

namespace gfs = std::filesystem;

// A picture file of one colour.
void write_picture(const gfs::path& path, int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
}

class RouteGaleryTest : public analysertest::AnalyserMeasuring
{
  protected:
    // "Plant": machines M1 (two pictures), M2 (a broken and a missing
    // picture) and M3 (none), each with a point.
    void WritePlant()
    {
        k7700::ProjectAnalyser project;
        ASSERT_TRUE(projecttest::build_tree(project, {{1, "M1"}, {1, "M2"}, {1, "M3"}}));
        for (k7700::k7700_item* machine : project.GetChildren(1))
            ids_.push_back(machine->id);
        ASSERT_EQ(ids_.size(), 3u);
        for (int32_t id : ids_) {
            k7700::k7700_item* point = nullptr;
            ASSERT_EQ(project.CreateItem(&point, id, -1, "P", 0, true), 0);
        }
        const gfs::path root = ProjectDir(L"x").parent_path();
        gfs::create_directories(root / "Plant" / "data");
        ASSERT_EQ(project.SaveAs(root.wstring(), L"Plant"), 0);
        const gfs::path images = root / "Plant" / "notices" / "images";
        gfs::create_directories(images / std::to_string(ids_[0]));
        write_picture(images / std::to_string(ids_[0]) / "a.png", 320, 200, QColor(200, 30, 30));
        write_picture(images / std::to_string(ids_[0]) / "b.png", 100, 300, QColor(30, 30, 200));
        gfs::create_directories(images / std::to_string(ids_[1]));
        kr7test::write_bytes(images / std::to_string(ids_[1]) / "broken.png", "not a picture");
        gfs::create_symlink(images / std::to_string(ids_[1]) / "nowhere.png",
                            images / std::to_string(ids_[1]) / "gone.png");
    }
    void OpenPlant()
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenListedProject(L"Plant"));
    }
    RouteGalery& Galery()
    {
        RouteGalery* g = Page()->Galery();
        EXPECT_NE(g, nullptr);
        return *g;
    }
    static bool Visible(CWnd& w) { return w.m_hWnd != nullptr && w.IsWindowVisible(); }
    // A press and a release `dx` pixels to the side over the picture.
    void Swipe(int dx)
    {
        ImageWnd& w = Galery().Window();
        w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 40));
        w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60 + dx, 40));
        gui::PumpMessages(false);
    }
    std::wstring Shown() { return gfs::path(Galery().Window().Path().str()).filename().wstring(); }

    std::vector<int32_t> ids_;
};

TEST_P(RouteGaleryTest, FollowsTheListAndPagesThroughThePictures)
{
    ASSERT_NO_FATAL_FAILURE(WritePlant());
    ASSERT_NO_FATAL_FAILURE(OpenPlant());
    MySelectDlg* list = Page()->SecondList();
    ASSERT_EQ(list->GetCurId(), ids_[0]);

    // M1: its two pictures, the first shown in the lower half beside the
    // list.
    ImageWnd& window = Galery().Window();
    ASSERT_TRUE(Visible(window));
    std::vector<std::wstring> names = Galery().Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.png", L"b.png"}));
    const std::wstring first = Galery().Names()[0];
    EXPECT_EQ(Shown(), first);
    EXPECT_TRUE(window.HasPicture());
    EXPECT_TRUE(window.Message().IsEmpty());
    WINDOWPLACEMENT listPlace{}, picturePlace{};
    list->GetWindowPlacement(&listPlace);
    window.GetWindowPlacement(&picturePlace);
    EXPECT_GE(picturePlace.rcNormalPosition.left, listPlace.rcNormalPosition.left);
    EXPECT_GT(picturePlace.rcNormalPosition.right, listPlace.rcNormalPosition.right);
    EXPECT_GT(picturePlace.rcNormalPosition.bottom - picturePlace.rcNormalPosition.top, 50);
    // The window takes the shape of the picture it shows: "a" lies wide
    // (320 x 200), "b" stands tall (100 x 300).
    const auto shape_of_shown = [&]() {
        WINDOWPLACEMENT wp{};
        window.GetWindowPlacement(&wp);
        const RECT& r = wp.rcNormalPosition;
        return static_cast<double>(r.right - r.left) / static_cast<double>(r.bottom - r.top);
    };
    EXPECT_EQ(shape_of_shown() > 1.0, Shown() == L"a.png") << sys::wide_to_utf8(Shown());
    SettledScreenshot("analyser_gallery");

    // Swipes: more than 10 pixels turns the page, 10 or less does not, and
    // the ends stay where they are.
    struct SwipeCase {
        int dx;
        int32_t index;
    };
    for (const SwipeCase& c : {SwipeCase{-10, 0}, SwipeCase{-11, 1}, SwipeCase{-40, 1}, SwipeCase{10, 1},
                               SwipeCase{11, 0}, SwipeCase{30, 0}}) {
        Swipe(c.dx);
        EXPECT_EQ(Galery().CurrentIndex(), c.index) << "swipe " << c.dx;
        EXPECT_EQ(Shown(), Galery().Names()[static_cast<size_t>(c.index)]) << "swipe " << c.dx;
        EXPECT_EQ(shape_of_shown() > 1.0, Shown() == L"a.png") << "swipe " << c.dx;
    }

    // M2: a file that is not a picture, and one that is gone, each show the
    // failure text in place of the picture.
    Press(VK_DOWN);
    ASSERT_EQ(list->GetCurId(), ids_[1]);
    ASSERT_TRUE(Visible(Galery().Window()));
    for (int page = 0; page < 2; ++page) {
        EXPECT_FALSE(Galery().Window().HasPicture()) << sys::wide_to_utf8(Shown());
        EXPECT_EQ(Galery().Window().Message(), HResultText(static_cast<uint32_t>(E_FAIL)));
        EXPECT_FALSE(Galery().Window().Message().IsEmpty());
        if (page == 0)
            SettledScreenshot("analyser_gallery_broken");
        Swipe(-20);
    }
    EXPECT_EQ(Galery().CurrentIndex(), 1);

    // M3 has none: the window is hidden; back on M1 it shows again.
    Press(VK_DOWN);
    ASSERT_EQ(list->GetCurId(), ids_[2]);
    EXPECT_TRUE(Galery().Names().empty());
    EXPECT_FALSE(Visible(Galery().Window()));
    Press(VK_UP);
    Press(VK_UP);
    EXPECT_TRUE(Visible(Galery().Window()));

    // Switched off, the pictures stay hidden, also in the next list.
    Galery().ToggleShown();
    EXPECT_FALSE(Visible(Galery().Window()));
    Press(VK_RETURN); // into M1: its point list
    ASSERT_TRUE(Page()->IsItemListOpen());
    EXPECT_FALSE(Galery().IsShown());

    // A set view has no gallery.
    Press(VK_RETURN);
    EXPECT_EQ(Page()->Galery(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RouteGaleryTest, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
