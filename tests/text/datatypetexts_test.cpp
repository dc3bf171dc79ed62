// Names of data types, and the file names and check messages that name a
// data type with them.

#include "platform/sys/wintime.h"
#include "tests/text/fmt_support.h"
#include "text/checkmessages.h"
#include "text/datatypetexts.h"
#include "text/datetexts.h"

namespace
{

using namespace k7700;

class FmtDataTypes : public fmttest::FmtSettings
{
};

TEST_F(FmtDataTypes, NamesOfTheDataTypes)
{
    struct Case {
        // A plain integer, so the table can also hold numbers that stand for no data type, such as
        // -1; the cast is made at the call.
        int32_t type;
        const wchar_t* name;
    };
    const Case cases[] = {
        {DT_WIDEBAND, L"overall"},
        {DT_SPEC, L"spectrum"},
        {DT_ZOKT_TIME, L"Zokt time"},
        {DT_DEMOD_WIDEBAND, L"g-demod overall"},
        {DT_EQ_SOUND_LEVEL, L"equivalent sound level"},
        {DT_IR_CAMERA, L"IR camera"},
        {DT_MIN_MAX, L"min/max"},
        {DT_ZOKT_DEMOD_SPEC, L"Zokt g-demod spectrum"},
        {DT_VFD_BEARING, L"vfd bearing"},
        // The core's English names.
        {DT_ZOKT_SPEC, L"Zokt spectrum"},
        {DT_ZOKT_WIDEBAND, L"Zokt overall"},
        {DT_ZOKT_DEMOD_WIDEBAND, L"Zokt g-demod overall"},
        {DT_VFD_BEARING_SPEC, L"vfd bearing spectrum"},
        {DT_ORDER_TIME, L"order time"},
        {DT_ORDER_ANALYZER, L"order analyzer"},
        // No name: numbers of no type, and the infrared temperature.
        {DT_UNDEF, L"???"},
        {5, L"???"},
        {8, L"???"},
        {DT_IR_TEMPERATURE, L"???"},
        {36, L"???"},
        {46, L"???"},
        {57, L"???"},
        {-1, L"???"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataTypeText(static_cast<DataType>(c.type)), c.name) << c.type;
        CString into = L"old";
        DataTypeText(into, static_cast<DataType>(c.type));
        EXPECT_EQ(into, c.name) << c.type;
    }
}

TEST_F(FmtDataTypes, NamesFollowTheLanguageExceptTheCoresOwn)
{
    // Only two names are translated. Time has no entry and keeps its English name, and "Zokt
    // spectrum" is not put together from the translated "spektrum".
    LoadLanguage(L"[MeasDlg]\r\nDataTypeSpec=spektrum\r\nDataTypeOrbit=orbita\r\n");
    EXPECT_EQ(DataTypeText(DT_SPEC), L"spektrum");
    EXPECT_EQ(DataTypeText(DT_ORBIT), L"orbita");
    EXPECT_EQ(DataTypeText(DT_TIME), L"time");
    EXPECT_EQ(DataTypeText(DT_ZOKT_SPEC), L"Zokt spectrum");
}

TEST_F(FmtDataTypes, FileNamesOfADataType)
{
    // Each field gets a different value, so two fields swapped in the file name would show.
    sys::SYSTEMTIME st;
    st.wYear = 2024;
    st.wMonth = 1;
    st.wDay = 2;
    st.wHour = 3;
    st.wMinute = 4;
    st.wSecond = 5;
    st.wMilliseconds = 6;
    sys::FILETIME ft;
    // Stops the test on failure, since the time-stamped names below are built from ft.
    ASSERT_TRUE(sys::SystemTimeToFileTime(st, ft));

    // The number is padded to three digits, and "min/max" loses its slash because a file name
    // cannot hold it.
    EXPECT_EQ(TypeFileName(DT_SPEC, 7), L"spectrum_007");
    EXPECT_EQ(TypeFileName(DT_MIN_MAX, 12), L"minmax_012");
    CString name;
    // In this form the number is not padded: 3 stays "3". The milliseconds take three digits and
    // the other time fields after the year two.
    TypeTimeFileName(DT_MIN_MAX, 3, ft, name);
    EXPECT_EQ(name, L"minmax_3_2024_01_02_03_04_05_006");

    // A translated name loses the characters a file name cannot hold; the
    // time-stamped name keeps its full stops.
    LoadLanguage(L"[MeasDlg]\r\nDataTypeSpec=spec.trum/x:y\r\n");
    // From "spec.trum/x:y" this form drops the full stop, the slash and the colon; the
    // time-stamped one below drops only the last two.
    EXPECT_EQ(TypeFileName(DT_SPEC, 7), L"spectrumxy_007");
    TypeTimeFileName(DT_SPEC, 12, ft, name);
    EXPECT_EQ(name, L"spec.trumxy_12_2024_01_02_03_04_05_006");
}

TEST_F(FmtDataTypes, CheckMessagesNameTheDataType)
{
    EXPECT_EQ(InadmissibleUnitText(DT_ORBIT, units::mm_s), L"orbit in mm/s is not available");
    // The last argument is a zero-based channel, shown from 1: 0 reads "ch1" and the 3 below reads
    // "ch4".
    EXPECT_EQ(UnrelatedUnitsText(DT_SPEC, units::mm_s, units::V, 0),
              L"spectrum in mm/s is not available for sensor unit (V-ch1)");
    CString out;
    InadmissibleUnitText(out, DT_ORDER_TIME, units::mm_s);
    EXPECT_EQ(out, L"order time in mm/s is not available");
    UnrelatedUnitsText(out, DT_UNDEF, units::mm_s, units::V, 3);
    EXPECT_EQ(out, L"??? in mm/s is not available for sensor unit (V-ch4)");

    // The messages look the name up when they are built, so the translation shows at once; the
    // rest of the sentence has no entry here and stays English.
    LoadLanguage(L"[MeasDlg]\r\nDataTypeOrbit=orbita\r\n");
    EXPECT_EQ(InadmissibleUnitText(DT_ORBIT, units::mm_s), L"orbita in mm/s is not available");
}

} // namespace
