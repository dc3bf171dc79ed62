// The parameter template: the change protocol (check, veto, store, tell),
// validation and repair, type-erased values, the stored widths of every value
// type, callbacks into linked parameters that are gone, and the messages of
// the parameter exceptions.

#include "core/io/stream.h"
#include "model/param/param.h"
#include "model/param/paramnumeric.h"
#include "model/param/paramvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace k7700;

CString message_of(const Exceptions::Exception& e)
{
    // Starts with a text, so that a message left unwritten shows up as "stale" and is not taken
    // for an empty one.
    CString out(L"stale");
    return e.GetMessage(out);
}

// An integer from 0 to 100, default 5, that writes every check into a log.
class Percent : public ParamDstInt32Common
{
  public:
    // Neither pointer is owned, so the field and the log must outlive the parameter. A null log
    // switches the logging off.
    Percent(int32_t* destination, std::vector<std::string>* eventLog)
        : ParamDstInt32Common(destination), log(eventLog)
    {
    }
    CString& GetName(CString& out) const override { return out = L"Percent"; }
    int32_t GetDefault() const override { return 5; }
    // The list is only an offer: values between the entries, such as 60, are accepted as long as
    // the check passes them.
    VariableList GetAllowedValues() const override
    {
        const int32_t values[] = {0, 50, 100};
        return make_variables<int32_t>(std::begin(values), std::end(values), true);
    }
    // Logs before it decides, so refused values appear too. The stored value in the entry shows
    // whether the field had already changed when the check ran.
    void CheckTyped(const int32_t& value) const override
    {
        if (log != nullptr)
            log->push_back("check " + std::to_string(value) + " stored " + std::to_string(*dst));
        CString limit;
        // Both limits are inclusive, so 0 and 100 pass. The limit goes into the exception as text,
        // written the way the parameter writes its values.
        if (value < 0)
            throw Exceptions::MustBeGreaterOrEq(this, ValueToText(limit, 0));
        if (value > 100)
            throw Exceptions::MustBeLessOrEq(this, ValueToText(limit, 100));
    }

  private:
    std::vector<std::string>* log;
};

// One parameter on one field with a shared log. The check and the callbacks write into the same
// log, so its order is the order of the protocol.
class ParamProtocolTest : public ::testing::Test
{
  protected:
    // A callback that logs its arguments and what the field holds.
    Percent::Callback Logged(const std::string& name, bool result = true)
    {
        // The name and the result are copied, while the field and the log are reached through the
        // fixture, so an entry shows what is stored at the moment of the call. The result matters
        // for callbacks that may refuse.
        return [this, name, result](const int32_t& value, const int32_t& old) {
            log.push_back(name + " " + std::to_string(value) + "<-" + std::to_string(old) + " stored " +
                          std::to_string(field));
            return result;
        };
    }

    // Valid but not the default of 5, so a repair or a reset can be told from no change.
    int32_t field = 10;
    std::vector<std::string> log;
    // Declared last, because it takes the addresses of the two members above; it is built after
    // them and destroyed before them.
    Percent param{&field, &log};
};

TEST_F(ParamProtocolTest, SetChecksThenAsksThenStoresThenTells)
{
    param.AddMayChangeCallback(Logged("may1"));
    param.AddMayChangeCallback(Logged("may2"));
    param.AddChangedCallback(Logged("changed1"));
    param.AddChangedCallback(Logged("changed2"));

    param.Set(VariableTemplate<int32_t>(50));

    EXPECT_EQ(field, 50);
    // Each entry gives the new value, the old value and the stored one. The stored value turns
    // from 10 to 50 between the second question and the first notice, and callbacks of a kind run
    // in the order they were added.
    const std::vector<std::string> expected = {
        "check 50 stored 10",        "may1 50<-10 stored 10",     "may2 50<-10 stored 10",
        "changed1 50<-10 stored 50", "changed2 50<-10 stored 50",
    };
    EXPECT_EQ(log, expected);
}

// The first refusal ends the protocol: the second callback is not asked and nobody is told.
// Nothing is thrown, so a caller learns of the veto only by looking at the value.
TEST_F(ParamProtocolTest, AVetoLeavesTheRecordAndStopsTheProtocolSilently)
{
    param.AddMayChangeCallback(Logged("veto", false));
    param.AddMayChangeCallback(Logged("may2"));
    param.AddChangedCallback(Logged("changed"));

    EXPECT_NO_THROW(param.SetText(L"60"));

    EXPECT_EQ(field, 10);
    const std::vector<std::string> expected = {"check 60 stored 10", "veto 60<-10 stored 10"};
    EXPECT_EQ(log, expected);
}

// The comparison with the stored value comes before the check, so an invalid value can be set
// again without an exception and without a log entry. For a text this happens after it has been
// converted.
TEST_F(ParamProtocolTest, SettingTheCurrentValueDoesNothingEvenWhenItIsInvalid)
{
    param.AddMayChangeCallback(Logged("may"));
    param.AddChangedCallback(Logged("changed"));
    field = 500; // invalid, from an older record

    EXPECT_NO_THROW(param.Set(VariableTemplate<int32_t>(500)));
    EXPECT_NO_THROW(param.SetText(L"500"));

    EXPECT_EQ(field, 500);
    EXPECT_TRUE(log.empty());
}

TEST_F(ParamProtocolTest, ARefusedValueThrowsItsMessageAndChangesNothing)
{
    param.AddMayChangeCallback(Logged("may"));
    param.AddChangedCallback(Logged("changed"));

    try {
        param.SetText(L"101");
        // Reached only if nothing was thrown; without it a missing refusal would pass unnoticed.
        FAIL() << "not refused";
    } catch (const Exceptions::MustBeLessOrEq& e) {
        EXPECT_EQ(message_of(e), CString(L"Percent: must be less or equal to 100"));
        EXPECT_EQ(e.GetParam(), &param);
    }
    EXPECT_THROW(param.SetText(L"-1"), Exceptions::MustBeGreaterOrEq);
    EXPECT_THROW(param.SetText(L"ten"), Exceptions::InvalidText);

    EXPECT_EQ(field, 10);
    // The text "ten" leaves no entry, because it fails in the conversion before there is a value
    // to check.
    const std::vector<std::string> expected = {"check 101 stored 10", "check -1 stored 10"};
    EXPECT_EQ(log, expected);
}

TEST_F(ParamProtocolTest, ACallbackExceptionPassesOut)
{
    // The return type is written out because a body that only throws would give a lambda returning
    // void, which does not fit the callback.
    param.AddMayChangeCallback(
        [](const int32_t&, const int32_t&) -> bool { throw Exceptions::InvalidValue(nullptr); });
    EXPECT_THROW(param.SetText(L"20"), Exceptions::InvalidValue);
    EXPECT_EQ(field, 10) << "thrown while asking: not stored";

    // A second parameter on the same field, free of the throwing callback above.
    Percent other(&field, nullptr);
    bool laterCalled = false;
    other.AddChangedCallback(
        [](const int32_t&, const int32_t&) -> bool { throw Exceptions::Text(CString(L"shortened"), 0); });
    other.AddChangedCallback([&](const int32_t&, const int32_t&) { return laterCalled = true; });
    EXPECT_THROW(other.SetText(L"30"), Exceptions::Text);
    // The value is stored before anyone is told, and an exception from a notice does not take it
    // back. The callbacks after the throwing one are not reached.
    EXPECT_EQ(field, 30) << "thrown while telling: stays stored";
    EXPECT_FALSE(laterCalled);
}

// An empty callback is called like any other, not skipped. The call fails while the parameter is
// still asking, so the field keeps its value.
TEST_F(ParamProtocolTest, AnEmptyCallbackFails)
{
    param.AddMayChangeCallback(Percent::Callback());
    EXPECT_THROW(param.SetText(L"20"), std::bad_function_call);
    EXPECT_EQ(field, 10);
}

TEST_F(ParamProtocolTest, SetDefaultAndCheckCurrentGoThroughTheCheck)
{
    param.AddChangedCallback(Logged("changed"));
    param.SetDefault();
    EXPECT_EQ(field, 5);
    field = -3;
    // Checks what the field holds now, without setting anything.
    EXPECT_THROW(param.CheckCurrent(), Exceptions::MustBeGreaterOrEq);
}

TEST_F(ParamProtocolTest, RepairKeepsAValidValueAndCorrectsAnInvalidOneThroughTheProtocol)
{
    param.AddChangedCallback(Logged("changed"));
    param.Repair();
    EXPECT_EQ(field, 10);
    // A valid value costs one check and nothing more: nothing is stored and nobody is told.
    EXPECT_EQ(log, std::vector<std::string>{"check 10 stored 10"});

    log.clear();
    field = 150;
    param.Repair();
    EXPECT_EQ(field, 5);
    // The stored 150 fails its check, then the default of 5 goes through the usual steps with 150
    // as the old value. Those who listen therefore hear of a repair as of any other change.
    const std::vector<std::string> expected = {"check 150 stored 150", "check 5 stored 150",
                                               "changed 5<-150 stored 5"};
    EXPECT_EQ(log, expected);
}

TEST_F(ParamProtocolTest, RepairNeverThrowsAndKeepsAValueItCannotCorrect)
{
    field = 150;
    // Lets the repair reach the question and refuses it there, so the invalid value stays.
    param.AddMayChangeCallback(Logged("veto", false));
    EXPECT_NO_THROW(param.Repair());
    EXPECT_EQ(field, 150);

    // A new parameter, because the veto above would end the protocol before a throwing callback
    // was reached.
    Percent throwing(&field, nullptr);
    throwing.AddMayChangeCallback(
        [](const int32_t&, const int32_t&) -> bool { throw std::runtime_error("x"); });
    // An exception that does not come from the parameter classes is held back as well.
    EXPECT_NO_THROW(throwing.Repair());
    EXPECT_EQ(field, 150);
}

// A follower parameter that registers a callback on its leader, guarded by
// its own life: once the follower is gone, the leader no longer calls it.
class Follower : public Percent
{
  public:
    Follower(int32_t* destination, Percent& leader, int* calls) : Percent(destination, nullptr), calls_(calls)
    {
        // The callback holds a bare pointer to this object, which says nothing about whether the
        // object still lives. The life token passed as second argument lets the leader find that
        // out before it calls.
        leader.AddChangedCallback(
            [this](const int32_t& value, const int32_t&) {
                ++*calls_;
                // Runs the follower's own protocol inside the leader's notice: 40 in the leader
                // becomes 20 here.
                SetTyped(value / 2);
                return true;
            },
            LifeToken());
    }

  private:
    int* calls_;
};

TEST_F(ParamProtocolTest, ALeaderNeverCallsIntoADestroyedFollower)
{
    int followerField = 0;
    int calls = 0;
    // Held by a pointer, so that the test can destroy it while the leader lives on.
    auto follower = std::make_shared<Follower>(&followerField, param, &calls);

    param.SetText(L"40");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(followerField, 20);

    follower.reset();
    param.SetText(L"60"); // would write through a dangling follower
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(field, 60);
    // Still 20; a call would have stored 60 / 2 = 30.
    EXPECT_EQ(followerField, 20);
}

TEST_F(ParamProtocolTest, AGuardedVetoOfADestroyedParameterCountsAsConsent)
{
    // Any shared object can serve as a guard, since only its life is looked at and not its
    // content.
    auto guard = std::make_shared<int>(0);
    param.AddMayChangeCallback([](const int32_t&, const int32_t&) { return false; },
                               std::weak_ptr<const void>(guard));
    param.SetText(L"40");
    EXPECT_EQ(field, 10);
    guard.reset();
    // The same value as before, which now passes: a callback whose guard is gone is treated as if
    // it had agreed.
    param.SetText(L"40");
    EXPECT_EQ(field, 40);
}

// ------------------------------------------------------------ type-erased values

TEST_F(ParamProtocolTest, ForeignAndUserValues)
{
    const VariableUser user;
    // Equal in number to the valid 50 below but of another type. Values are not converted, so it
    // counts as foreign.
    const VariableTemplate<float> foreign(50.0f);
    const VariableTemplate<int32_t> own(50);
    const VariableTemplate<int32_t> tooBig(500);

    // A user entry is valid as a choice but carries no value, so Check and Set below refuse it as
    // incompatible.
    EXPECT_TRUE(param.IsValid(user));
    EXPECT_TRUE(param.IsValid(own));
    EXPECT_FALSE(param.IsValid(tooBig));
    EXPECT_FALSE(param.IsValid(foreign));
    EXPECT_THROW(param.Check(user), Exceptions::IncompatibleValue);
    EXPECT_THROW(param.Check(foreign), Exceptions::IncompatibleValue);
    // Of the right type, so it gets as far as the limits and is refused there.
    EXPECT_THROW(param.Check(tooBig), Exceptions::MustBeLessOrEq);
    EXPECT_THROW(param.Set(foreign), Exceptions::IncompatibleValue);
    EXPECT_THROW(param.Set(user), Exceptions::IncompatibleValue);
    // Comparing with a foreign or a user value gives false and does not throw, unlike checking or
    // setting one.
    EXPECT_FALSE(param.Equals(foreign));
    EXPECT_FALSE(param.Equals(user));
    EXPECT_EQ(field, 10);

    CString out;
    EXPECT_EQ(param.GetValueTextOf(out, user), CString(L"user"));
    EXPECT_EQ(param.GetValueTextOf(out, own), CString(L"50"));
    EXPECT_THROW(param.GetValueTextOf(out, foreign), Exceptions::IncompatibleValue);

    field = 50;
    EXPECT_TRUE(param.Equals(own));
    EXPECT_TRUE(param.EqualsEx(own));
}

TEST(ParamValueListTest, MakeVariablesAndRanges)
{
    // A list of double serves as source for float entries, so the tests also cover the conversion.
    const std::vector<double> none;
    const VariableList onlyUser = make_variables<float>(none.begin(), none.end(), true);
    // With the flag set the user entry is there even without values; without the flag the list is
    // empty.
    ASSERT_EQ(onlyUser.size(), 1u);
    EXPECT_TRUE(onlyUser[0]->IsUser());
    EXPECT_TRUE(make_variables<float>(none.begin(), none.end(), false).empty());

    const std::vector<double> values{1.5, 2.5};
    const VariableList floats = make_variables<float>(values.begin(), values.end(), true);
    // The user entry comes first and the values follow, so 2.5 is found at index 2 and 1.5 at
    // index 1.
    ASSERT_EQ(floats.size(), 3u);
    ASSERT_NE(variable_value<float>(*floats[1]), nullptr) << "converted to the parameter's type";
    EXPECT_EQ(*variable_value<float>(*floats[1]), 2.5f);
    // Asking for a type other than the stored one gives null, not a converted value.
    EXPECT_EQ(variable_value<double>(*floats[1]), nullptr);

    // Both ends belong to the range: 1 to 1 is one entry and 250 to 254 are five. A start above
    // the end gives an empty list.
    EXPECT_EQ(make_variable_range<uint32_t>(1, 1).size(), 1u);
    EXPECT_TRUE(make_variable_range<uint32_t>(3, 2).empty());
    const VariableList channels = make_variable_range<uint8_t>(250, 254);
    ASSERT_EQ(channels.size(), 5u);
    EXPECT_EQ(*variable_value<uint8_t>(*channels[4]), 254);
    // A uint8_t counter goes from 255 back to 0, so a simple loop up to and including 255 would
    // never end.
    EXPECT_EQ(make_variable_range<uint8_t>(254, 255).size(), 2u) << "the largest value does not wrap";
}

TEST(ParamValueListTest, TimeUnitEntries)
{
    // Entry 0 is minutes and entry 1 seconds; any other number gets the plain text of a user
    // entry, as 7 does below.
    const VariableTimeUnit minutes(0);
    const VariableTimeUnit seconds(1);
    CString out;
    // A time unit also counts as a user entry, so code that handles user entries meets it too.
    EXPECT_TRUE(seconds.IsUser());
    EXPECT_EQ(minutes.GetText(out), CString(L"minutes"));
    EXPECT_EQ(seconds.GetText(out), CString(L"seconds"));
    EXPECT_EQ(VariableTimeUnit(7).GetText(out), CString(L"user"));
    // For seconds the factor is 60: 2.5 minutes are 150 seconds, and 90 seconds are 1.5 minutes.
    // For minutes the value stays as it is.
    EXPECT_FLOAT_EQ(seconds.FromMinutes(2.5f), 150.0f);
    EXPECT_FLOAT_EQ(seconds.ToMinutes(90.0f), 1.5f);
    EXPECT_FLOAT_EQ(minutes.FromMinutes(2.5f), 2.5f);
}

// ------------------------------------------------------------ every value type

// A parameter of any value type that accepts everything.
template <class T> class Plain : public ParamDstTemplate<T>
{
  public:
    using ParamDstTemplate<T>::ParamDstTemplate;
    CString& GetName(CString& out) const override { return out = L"Plain"; }
    VariableList GetAllowedValues() const override { return {}; }
    T GetDefault() const override { return T{}; }
    CString& ValueToText(CString& out, const T&) const override { return out = L"?"; }
    // The stored-form tests set and read the field directly, so a text arriving here would be a
    // mistake and is refused.
    T TextToValue(const CString&) const override { throw Exceptions::InvalidText(this); }
    void CheckTyped(const T&) const override {}
};

template <class T> std::vector<uint8_t> saved(T value)
{
    // Points at the function's own copy of the value, which lives until the bytes are returned.
    Plain<T> p(&value);
    std::vector<uint8_t> bytes(1); // a vector that has storage grows on writes
    // Clearing keeps the storage, so the vector starts empty and its final size is the number of
    // bytes written.
    bytes.clear();
    bytes.reserve(64);
    StreamMem stream;
    stream.AttachVector(&bytes);
    EXPECT_TRUE(p.Save(stream));
    return bytes;
}

template <class T> T loaded(std::vector<uint8_t> bytes)
{
    T value{};
    Plain<T> p(&value);
    StreamMem stream;
    // The stream reads from the function's own copy of the bytes, which lets callers pass a plain
    // list in braces.
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(p.Load(stream));
    return value;
}

// The fixed underlying type gives the enumeration a stored width of four bytes. The bytes of Blue
// all differ, so a wrong byte order cannot go unseen.
enum class Colour : int32_t { Red = 1, Blue = 0x01020304 };

TEST(ParamStoredFormTest, EachValueTypeWritesItsOwnWidthLittleEndian)
{
    EXPECT_EQ(saved<uint8_t>(0xAB), (std::vector<uint8_t>{0xAB}));
    EXPECT_EQ(saved<bool>(true), (std::vector<uint8_t>{1}));
    // In two's complement -2 is 0xFFFFFFFE, with the lowest byte first.
    EXPECT_EQ(saved<int32_t>(-2), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(saved<uint32_t>(0x01020304u), (std::vector<uint8_t>{4, 3, 2, 1}));
    // The float 1.0 has the bits 0x3F800000 and the double below 0x3FF0000000000000, both written
    // from the low end.
    EXPECT_EQ(saved<float>(1.0f), (std::vector<uint8_t>{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(saved<double>(1.0), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(saved<Colour>(Colour::Blue), (std::vector<uint8_t>{4, 3, 2, 1}));

    EXPECT_EQ(loaded<int32_t>({0xFE, 0xFF, 0xFF, 0xFF}), -2);
    EXPECT_EQ(loaded<double>({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), 1.0);
    EXPECT_EQ(loaded<Colour>({4, 3, 2, 1}), Colour::Blue);
}

TEST(ParamStoredFormTest, ABooleanStoredAboveOneReadsAsTrue)
{
    EXPECT_TRUE(loaded<bool>({7}));
    EXPECT_FALSE(loaded<bool>({0}));
    // The 7 is turned into a true bool while loading, so saving it again writes 1 and the odd byte
    // does not survive.
    EXPECT_EQ(saved<bool>(loaded<bool>({7})), (std::vector<uint8_t>{1}));
}

TEST(ParamStoredFormTest, AUnitRoundTripsAll36Bytes)
{
    Unit unit;
    unit.SetUser(L"blades/s");
    unit.codePage = 1250;
    const std::vector<uint8_t> bytes = saved<Unit>(unit);
    ASSERT_EQ(bytes.size(), 36u);
    // The record begins with its own size, whose low byte is 36.
    EXPECT_EQ(bytes[0], 36);
    const Unit back = loaded<Unit>(bytes);
    EXPECT_EQ(back.id, UNIT_USER);
    EXPECT_EQ(back.prefix, unit.prefix);
    // Compares the whole name array, including what follows the text, since all of it is stored.
    EXPECT_EQ(std::memcmp(back.name, unit.name, Unit::kNameSize), 0);
    EXPECT_EQ(back.codePage, 1250);
    EXPECT_EQ(saved<Unit>(back), bytes);
}

TEST(ParamStoredFormTest, TheOrdersRecordWritesItsPaddingAsZero)
{
    OrdersParam orders;
    orders.halfOrder = 1;
    orders.count = 24;
    orders.padding[0] = 0xAA; // whatever memory held
    orders.padding[1] = 0x55;
    // The size word of 8, the half-order flag, the count of 24, then two zeros in place of the
    // bytes set above. Equal settings therefore give equal bytes.
    EXPECT_EQ(saved<OrdersParam>(orders), (std::vector<uint8_t>{8, 0, 0, 0, 1, 24, 0, 0}));

    const OrdersParam back = loaded<OrdersParam>({8, 0, 0, 0, 1, 24, 0x77, 0x77});
    EXPECT_EQ(back.halfOrder, 1);
    EXPECT_EQ(back.count, 24);
    // The stored 0x77 is dropped on reading, so foreign padding does not get into the record.
    EXPECT_EQ(back.padding[0], 0);
}

TEST(ParamStoredFormTest, AFailedReadLeavesTheFieldAndReports)
{
    int32_t value = 42;
    Plain<int32_t> p(&value);
    // Two bytes where the value needs four.
    std::vector<uint8_t> bytes{1, 2};
    StreamMem stream;
    stream.Attach(bytes.data(), 2);
    EXPECT_FALSE(p.Load(stream));
    // Still 42: no half-read number reaches the field.
    EXPECT_EQ(value, 42);
}

TEST(ParamEqualityTest, NaNEqualsNothingSoSettingItRunsTheCheck)
{
    float value = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::string> log;
    // Counts checks through the log and accepts everything, so setting NaN is not cut short by an
    // exception.
    struct Checked : Plain<float> {
        Checked(float* d, std::vector<std::string>* l) : Plain<float>(d), log(l) {}
        void CheckTyped(const float&) const override { log->push_back("check"); }
        std::vector<std::string>* log;
    } p(&value, &log);
    EXPECT_FALSE(p.EqualsTyped(std::numeric_limits<float>::quiet_NaN()));
    p.SetTyped(std::numeric_limits<float>::quiet_NaN());
    // Field and new value are both NaN, yet the shortcut for an unchanged value is not taken,
    // because NaN equals nothing. A NaN that is already stored is therefore checked when it is set
    // again.
    EXPECT_EQ(log.size(), 1u);
}

TEST(ParamEqualityTest, OrdersCompareFlagAndCountOnly)
{
    OrdersParam orders;
    Plain<OrdersParam> p(&orders);
    OrdersParam other;
    // The size word does not count in the comparison; a different count does.
    other.size = 99;
    EXPECT_TRUE(p.EqualsTyped(other));
    other.count = 11;
    EXPECT_FALSE(p.EqualsTyped(other));
}

// ------------------------------------------------------------ exception messages

TEST(ParamExceptionMessageTest, ParameterMessagesStartWithTheParametersName)
{
    int32_t field = 0;
    // Declared before the table, because the exceptions keep a pointer to it and ask for its name
    // when the message is made.
    Percent p(&field, nullptr);
    struct Case {
        const char* what;
        // Held through the base class, so that one table can carry different exception types; each
        // builds its own message.
        std::shared_ptr<Exceptions::Exception> exception;
        const wchar_t* message;
    };
    const std::vector<Case> cases = {
        {"invalid value", std::make_shared<Exceptions::InvalidValue>(&p), L"Percent: invalid value"},
        {"invalid text", std::make_shared<Exceptions::InvalidText>(&p), L"Percent: invalid text"},
        {"incompatible", std::make_shared<Exceptions::IncompatibleValue>(&p), L"Percent: incompatible value"},
        {"unknown constrain", std::make_shared<Exceptions::UnknownConstrain>(&p),
         L"Percent: unknown constrain"},
        {"greater", std::make_shared<Exceptions::MustBeGreater>(&p, CString(L"0")),
         L"Percent: must be greater than 0"},
        {"greater or eq", std::make_shared<Exceptions::MustBeGreaterOrEq>(&p, CString(L"1")),
         L"Percent: must be greater or equal to 1"},
        {"less", std::make_shared<Exceptions::MustBeLess>(&p, CString(L"100000")),
         L"Percent: must be less than 100000"},
        {"less or eq", std::make_shared<Exceptions::MustBeLessOrEq>(&p, CString(L"10")),
         L"Percent: must be less or equal to 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind is the same for all eight parameter exceptions.
        EXPECT_EQ(c.exception->GetKind(), 1);
        EXPECT_EQ(message_of(*c.exception), CString(c.message));
    }
    // A parameter without a name has no limit or invalid-value message.
    const std::vector<std::shared_ptr<Exceptions::Exception>> nameless = {
        std::make_shared<Exceptions::InvalidValue>(nullptr),
        std::make_shared<Exceptions::MustBeGreater>(nullptr, CString(L"0")),
        std::make_shared<Exceptions::MustBeGreaterOrEq>(nullptr, CString(L"1")),
        std::make_shared<Exceptions::MustBeLess>(nullptr, CString(L"100000")),
        std::make_shared<Exceptions::MustBeLessOrEq>(nullptr, CString(L"10")),
    };
    // The buffer passed in held a text, so an empty result means it was cleared and not merely
    // left alone.
    for (const auto& e : nameless)
        EXPECT_TRUE(message_of(*e).IsEmpty()) << message_of(*e).str();
}

} // namespace
