#pragma once
// Takes a picture of a reached state: the texts it shows are checked, and it
// is written as "<name>.png" into the folder that $KR7_SCREENSHOTS names
// (nothing is written without it). A text that runs out of its key or cell,
// one that a line of its own window crosses and an "undef" shown as a value
// fail the test that took the picture, with the text, its box and what is
// wrong; KR7_TEXT_CHECK=0 only writes the findings beside the picture
// ("<name>.txt"). The texts come from the drawing layer's text log that
// every window test program keeps for each test (screenshot_text_log).

#include "platform/gui/textlog.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "text_check.h"

namespace uitest
{

// Whether the pictures are also checked for texts that a window over them
// cuts (a page's word ending beside a box): on for the whole run with
// KR7_CUT_CHECK=1, and while a CutCheck of a test lives.
inline int& cut_check_scopes()
{
    static int scopes = 0;
    return scopes;
}

inline bool cut_check_on()
{
    const char* on = std::getenv("KR7_CUT_CHECK");
    return cut_check_scopes() > 0 || (on != nullptr && std::string(on) == "1");
}

// Switches the cut check on for the pictures taken in its life.
class CutCheck
{
  public:
    CutCheck() { ++cut_check_scopes(); }
    ~CutCheck() { --cut_check_scopes(); }
    CutCheck(const CutCheck&) = delete;
    CutCheck& operator=(const CutCheck&) = delete;
};

// The check alone, for a picture a test writes elsewhere (a part of it, or
// under another folder's name): a text outside its key, cell or window,
// struck by a line of its window, an "undef" value, or (with the cut check
// on) a text a window over it cuts fails the test.
inline void check_screenshot(const QImage& image, const std::string& name)
{
    const gui::DrawnTextLog* log = gui::current_text_log();
    if (log == nullptr)
        return;
    const std::vector<gui::DrawnText> texts = log->OfPicture(image);
    std::vector<std::string> faults = outside_faults(texts);
    for (const std::vector<std::string>& more : {struck_faults(texts), undef_faults(texts)})
        faults.insert(faults.end(), more.begin(), more.end());
    if (cut_check_on()) {
        const std::vector<std::string> cut = cut_faults(log->CutOfPicture(image));
        faults.insert(faults.end(), cut.begin(), cut.end());
    }
    if (faults.empty())
        return;
    const char* folder = std::getenv("KR7_SCREENSHOTS");
    if (folder != nullptr && *folder != '\0') {
        std::filesystem::create_directories(folder);
        std::ofstream(std::string(folder) + "/" + name + ".outside.txt") << joined_faults(faults);
    }
    const char* check = std::getenv("KR7_TEXT_CHECK");
    if (check == nullptr || std::string(check) != "0")
        ADD_FAILURE() << "picture " << name << ":\n" << joined_faults(faults);
}

inline void save_screenshot(const QImage& image, const std::string& name)
{
    const char* folder = std::getenv("KR7_SCREENSHOTS");
    if (folder != nullptr && *folder != '\0') {
        std::filesystem::create_directories(folder);
        image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
    check_screenshot(image, name);
}

// Keeps a text log for each test of a window test program, so that every
// picture a test takes is checked (installed by the programs' main).
class ScreenshotTextLog : public ::testing::EmptyTestEventListener
{
  public:
    void OnTestStart(const ::testing::TestInfo&) override { log_ = std::make_unique<gui::DrawnTextLog>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { log_.reset(); }

  private:
    std::unique_ptr<gui::DrawnTextLog> log_;
};

} // namespace uitest
