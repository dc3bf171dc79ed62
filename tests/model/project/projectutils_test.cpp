// Parameter-list check, file-name repair, angle folding and unsigned JSON
// values.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "core/base/exceptions.h"
#include "model/param/paramnumeric.h"
#include "model/project/projectutils.h"

using namespace k7700;

namespace
{

// An integer field that must not be negative; counts its checks.
class Count : public ParamDstInt32Common
{
  public:
    // The three pointers are kept and not copied, so the checked value, the name's text and the
    // counter must outlive the object.
    Count(int32_t* destination, const wchar_t* name, int* checks)
        : ParamDstInt32Common(destination), name_(name), checks_(checks)
    {
    }
    CString& GetName(CString& out) const override { return out = name_; }
    int32_t GetDefault() const override { return 0; }
    VariableList GetAllowedValues() const override { return {}; }
    void CheckTyped(const int32_t& value) const override
    {
        // The count goes up before the range test, so a check that throws is counted too.
        ++*checks_;
        CString limit;
        if (value < 0)
            throw Exceptions::MustBeGreaterOrEq(this, ValueToText(limit, 0));
    }

  private:
    const wchar_t* name_;
    int* checks_;
};

} // namespace

TEST(CheckParams, CollectsEveryMessageOrStopsAtTheFirst)
{
    int calls = 0;
    int32_t first = -1;
    int32_t good = 3;
    int32_t second = -2;
    const ParamList params = {std::make_shared<Count>(&first, L"First", &calls),
                              std::make_shared<Count>(&good, L"Good", &calls),
                              std::make_shared<Count>(&second, L"Second", &calls)};
    // Given a list, the check goes on past a failure: -1 and -2 each leave a message, 3 leaves
    // none, and all three fields are visited.
    std::vector<std::wstring> messages;
    EXPECT_FALSE(CheckParams(params, &messages));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(L"First"), std::wstring::npos)
        << std::string(messages[0].begin(), messages[0].end());
    EXPECT_NE(messages[1].find(L"Second"), std::wstring::npos);
    EXPECT_EQ(calls, 3);

    // Without a list there is nowhere to collect messages, so the first failure ends the run and
    // Good and Second stay unchecked.
    calls = 0;
    EXPECT_FALSE(CheckParams(params));
    EXPECT_EQ(calls, 1);

    // The list is emptied first so that the last line can show that passing fields add nothing to
    // it.
    messages.clear();
    EXPECT_TRUE(CheckParams({}));
    EXPECT_TRUE(CheckParams({params[1]}, &messages));
    EXPECT_TRUE(messages.empty());
}

TEST(MakeValidFileName, ReplacesOnlyWhatNamesCannotHold)
{
    // Each forbidden character becomes one underscore and the length stays the same: the colon and
    // the backslash after C give two. Spaces and dots at either end are kept.
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\data\\pump", L"C__data_pump"},
        {L"a/b*c?d\"e<f>g|h", L"a_b_c_d_e_f_g_h"},
        {L" dots. and spaces ", L" dots. and spaces "},
        {L"tab\there", L"tab_here"},
        {L"Mühle", L"Mühle"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.in;
        MakeValidFileName(text);
        EXPECT_EQ(text, c.out);
        // The CString overload must give the same text as the std::wstring one.
        CString framework(c.in);
        MakeValidFileName(framework);
        EXPECT_EQ(std::wstring(framework.GetString()), c.out);
    }
}

TEST(NormaliseAngle, FoldsIntoOneTurn)
{
    // The result lies from 0 up to but not including 360: -90 + 360 = 270, 360 gives 0, and -720.5
    // + 3 * 360 = 359.5. DBL_MAX passes through unchanged.
    const struct {
        double in, out;
    } cases[] = {{-90, 270}, {720, 0}, {359.5, 359.5}, {0, 0}, {360, 0}, {-720.5, 359.5}, {DBL_MAX, DBL_MAX}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NormaliseAngle(c.in), c.out) << c.in;
}

TEST(ReadUnsigned, TakesOnlyUnsignedValues)
{
    EXPECT_EQ(ReadUnsigned(Json::Value(42u), 7), 42u);
    // A negative number, a string of digits and a null value all give the fallback 7; the text is
    // not parsed.
    EXPECT_EQ(ReadUnsigned(Json::Value(-1), 7), 7u);
    EXPECT_EQ(ReadUnsigned(Json::Value("12"), 7), 7u);
    EXPECT_EQ(ReadUnsigned(Json::Value(), 7), 7u);
}
