// The calculator model driven key by key as the keypads drive it: implicit
// multiplication, refused keys, results and ANS, the exponent key,
// backspace, memory, angle units, the display form, and the reference
// values of the Python tool in every angle unit.

#include "modules/calculator/calculatormodel.h"
#include "modules/calculator/lepton/parser.h"
#include "tests/modules/calculator/expression_reference.h"

#include <gtest/gtest.h>

#include <functional>

#include <initializer_list>
#include <string>

namespace
{

// One key of the keypads: its token and its two flags.
struct Key {
    std::string token;
    // False marks a key that needs an operand before it, as "*" does; such a key also goes on from
    // a shown result instead of starting a new expression.
    bool startsOperand;
    // True puts a "*" in front when an operand has just ended, so "2" and then "$PI" give "2*$PI".
    bool implicitMultiply;
};

// Digits never bring a "*" with them, because "1" and "2" must join to "12"; the price is that a
// digit after "$PI" gives "$PI2".
Key Digit(char c)
{
    return {std::string(1, c), true, false};
}
const Key kPoint{".", true, false};
const Key kLeft{"(", true, true};
const Key kRight{")", true, false};
const Key kPlus{"+", false, false};
const Key kMinus{"-", false, false};
// Same token as kMinus, but it starts an operand: after the result 5 it begins a new "-", where
// kMinus would give "5-".
const Key kSign{"-", true, false};
const Key kTimes{"*", false, false};
// The power is held as ">(2)" in the expression and turns into a raised 2 only in the display
// form.
const Key kSquare{">(2)", false, false};
const Key kPi{"$PI", true, true};
const Key kAns{"$ANS", true, true};

void Press(CalculatorModel& model, std::initializer_list<Key> keys)
{
    for (const Key& key : keys)
        model.AppendToken(key.token, key.startsOperand, key.implicitMultiply);
}

// Digits, "." and the operators of a short text, one key each.
void Type(CalculatorModel& model, const std::string& text)
{
    // Characters other than the four operators go through Digit, which suits "." since it has the
    // same flags as kPoint. Parentheses would lose their implicit multiplication here, so press
    // kLeft for them.
    for (const char c : text) {
        if (c == '+')
            Press(model, {kPlus});
        else if (c == '-')
            Press(model, {kMinus});
        else if (c == '*')
            Press(model, {kTimes});
        else if (c == '/')
            model.AppendToken("/", false, false);
        else
            Press(model, {Digit(c)});
    }
}

// The returned model still shows its result, the state in which the next key decides between going
// on and starting afresh.
CalculatorModel ShowingResult(const std::string& text)
{
    CalculatorModel model;
    Type(model, text);
    model.Evaluate();
    return model;
}

TEST(CalculatorModel, KeysBuildTheExpression)
{
    const struct {
        // The arrays behind these lists live as long as cases, which is brace-initialised in
        // place; a list copied out of the test would dangle.
        std::initializer_list<Key> keys;
        const char* expression;
        const wchar_t* shown;
    } cases[] = {
        {{kPlus}, "", L""},
        {{kMinus}, "-", L"-"},
        {{kSign}, "-", L"-"},
        {{Digit('2'), kPi}, "2*$PI", L"2*\u03C0"},
        {{kPi, Digit('2')}, "$PI2", L"\u03C02"},
        {{kLeft, Digit('2'), kRight, kLeft}, "(2)*(", L"(2)*("},
        {{kAns, kAns}, "$ANS*$ANS", L"ANS*ANS"},
        {{Digit('2'), kSquare}, "2>(2)", L"2\u00B2"},
        // An operator where an operand must stand is refused.
        {{kLeft, kTimes}, "(", L"("},
        {{Digit('1'), kPlus, kTimes}, "1+", L"1+"},
        {{Digit('1'), kRight}, "1", L"1"},
        {{kPoint, Digit('5')}, ".5", L".5"},
    };
    for (const auto& c : cases) {
        CalculatorModel model;
        Press(model, c.keys);
        EXPECT_EQ(model.Expression(), c.expression);
        EXPECT_EQ(model.MainText(), c.shown);
        EXPECT_EQ(model.UpperText(), L"");
    }
    CalculatorModel model;
    Press(model, {Digit('3')});
    // AppendFunction adds the opening parenthesis itself, and the "*" when an operand stands
    // before it.
    model.AppendFunction("sin");
    EXPECT_EQ(model.Expression(), "3*sin(");
}

TEST(CalculatorModel, EvaluateShowsTheResultAndKeepsTheText)
{
    CalculatorModel model;
    // The parenthesis is left open on purpose: Evaluate closes it, and the closed text is what
    // Expression and the upper line then hold.
    Press(model, {Digit('2'), kTimes, kLeft, Digit('3'), kPlus, Digit('4')});
    model.Evaluate();
    EXPECT_EQ(model.Expression(), "2*(3+4)");
    EXPECT_EQ(model.MainText(), L"14");
    EXPECT_EQ(model.UpperText(), L"2*(3+4)=");
    EXPECT_EQ(model.Ans(), 14.0);
    // Equals again evaluates the same text.
    model.Evaluate();
    EXPECT_EQ(model.MainText(), L"14");

    CalculatorModel errors;
    errors.AppendFunction("sin");
    errors.Evaluate();
    EXPECT_EQ(errors.Expression(), "sin()");
    EXPECT_EQ(errors.MainText(), L"Error");
    EXPECT_EQ(errors.UpperText(), L"sin()=");

    CalculatorModel unknown;
    // "$PI2" is not split into a constant and a digit, so evaluating it fails, yet the upper line
    // still shows what was entered.
    Press(unknown, {kPi, Digit('2')});
    unknown.Evaluate();
    EXPECT_EQ(unknown.MainText(), L"Error");
    EXPECT_EQ(unknown.UpperText(), L"\u03C02=");
}

// A result that is no number (a division by zero, the root of a negative
// number) is an error: it is not shown as a value and ANS keeps its value.
TEST(CalculatorModel, AResultThatIsNoNumberIsAnError)
{
    const struct {
        const char* shown;
        // These keys arrive while the result 7 is on show: a digit or a function starts a new
        // expression, a minus appends to the 7.
        std::function<void(CalculatorModel&)> keys;
    } cases[] = {
        {"1/0", [](CalculatorModel& m) { Type(m, "1/0"); }},
        // A minus after a result goes on from it.
        {"7-1/0", [](CalculatorModel& m) { Type(m, "-1/0"); }},
        {"0/0", [](CalculatorModel& m) { Type(m, "0/0"); }},
        {"sqrt(-1",
         [](CalculatorModel& m) {
             m.AppendFunction("sqrt");
             Type(m, "-1");
         }},
        {"1E308*10",
         [](CalculatorModel& m) {
             Type(m, "1");
             // The product overflows a double to infinity, which counts as an error just like a
             // division by zero.
             m.AppendExponent();
             Type(m, "308*10");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CalculatorModel model;
        // Gives ANS a known value, so that a failed evaluation overwriting it would be noticed.
        Type(model, "7");
        model.Evaluate();
        ASSERT_EQ(model.Ans(), 7.0);
        c.keys(model);
        ASSERT_EQ(model.Expression(), c.shown);
        model.Evaluate();
        EXPECT_EQ(model.MainText(), L"Error");
        EXPECT_EQ(model.Ans(), 7.0);
    }
}

TEST(CalculatorModel, KeysAfterAResult)
{
    const struct {
        Key key;
        const char* expression;
    } cases[] = {
        {kPlus, "5+"},
        {Digit('7'), "7"},
        {kSign, "-"},
        {kAns, "$ANS"},
    };
    for (const auto& c : cases) {
        // Each case needs its own model, because the first key pressed ends the result state.
        CalculatorModel model = ShowingResult("2+3");
        Press(model, {c.key});
        EXPECT_FALSE(model.HasResult());
        EXPECT_EQ(model.Expression(), c.expression) << c.key.token;
    }
    // ANS is the exact value, not the shown text.
    CalculatorModel model = ShowingResult("1/3");
    // The shown 0.3333333333 times 3 would give 0.9999999999; only the full double behind ANS
    // comes back to 1.
    Press(model, {kAns, kTimes, Digit('3')});
    model.Evaluate();
    EXPECT_EQ(model.Ans(), 1.0);

    // After an error an operator continues from the previous ANS, and MS
    // stores that value.
    CalculatorModel failed = ShowingResult("4*5");
    Press(failed, {kPi, Digit('2')});
    failed.Evaluate();
    failed.MemoryStore();
    EXPECT_EQ(failed.Memory(), 20.0);
    Press(failed, {kPlus});
    EXPECT_EQ(failed.Expression(), "20+");
}

TEST(CalculatorModel, FormatResult)
{
    const struct {
        // Ten significant digits are kept: 9999999999 still fits, while 1e10 needs eleven and
        // switches to the exponent form. Infinity has a text here, although Evaluate shows "Error"
        // for it.
        double value;
        const char* text;
    } cases[] = {
        {1.0 / 3.0, "0.3333333333"},
        {1099511627776.0, "1.099511628e+12"},
        {1e10, "1e+10"},
        {0.00001, "1e-05"},
        {9999999999.0, "9999999999"},
        {-0.5, "-0.5"},
        {1.0 / 0.0, "inf"},
        {0.0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculatorModel::FormatResult(c.value), c.text);
    EXPECT_EQ(ShowingResult("0.00001").MainText(), L"1e-05");
}

TEST(CalculatorModel, ExponentKey)
{
    CalculatorModel model;
    Press(model, {Digit('5')});
    model.AppendExponent();
    EXPECT_EQ(model.Expression(), "5E");
    // Directly after the "E" a minus is taken as the sign of the exponent, not as a subtraction.
    Press(model, {kMinus, Digit('3')});
    EXPECT_EQ(model.Expression(), "5E-3");
    model.Evaluate();
    EXPECT_EQ(model.Ans(), 0.005);

    // While a result is shown it starts a new expression.
    model.AppendExponent();
    EXPECT_EQ(model.Expression(), "1E");

    // With no number to attach to, the exponent key supplies the mantissa 1 itself, and after a
    // constant also the "*".
    CalculatorModel empty;
    empty.AppendExponent();
    EXPECT_EQ(empty.Expression(), "1E");
    CalculatorModel afterPi;
    Press(afterPi, {kPi});
    afterPi.AppendExponent();
    EXPECT_EQ(afterPi.Expression(), "$PI*1E");
    // A number without exponent digits keeps its mantissa.
    CalculatorModel bare;
    Press(bare, {Digit('5')});
    bare.AppendExponent();
    bare.Evaluate();
    EXPECT_EQ(bare.MainText(), L"5");
}

TEST(CalculatorModel, BackspaceRemovesWholeTokens)
{
    const struct {
        std::initializer_list<Key> keys;
        // Pressed after the keys when not null. Backspace takes "sin(" off in one step but leaves
        // the implicit "*", so "3*sin(" becomes "3*".
        const char* function;
        const char* after;
    } cases[] = {
        {{Digit('1'), Digit('2')}, nullptr, "1"}, {{Digit('3')}, "sin", "3*"},
        {{Digit('2'), kSquare}, nullptr, "2>(2"}, {{Digit('2'), kPlus, kPi}, nullptr, "2+"},
        {{Digit('2'), kPlus}, nullptr, "2"},      {{}, nullptr, ""},
    };
    for (const auto& c : cases) {
        CalculatorModel model;
        Press(model, c.keys);
        if (c.function)
            model.AppendFunction(c.function);
        model.Backspace();
        EXPECT_EQ(model.Expression(), c.after);
    }
    // Backspace leaves a shown result and its expression alone. Clear empties both lines but keeps
    // ANS.
    CalculatorModel model = ShowingResult("2*3");
    model.Backspace();
    EXPECT_EQ(model.MainText(), L"6");
    EXPECT_EQ(model.Expression(), "2*3");
    model.Clear();
    EXPECT_EQ(model.MainText(), L"");
    EXPECT_EQ(model.UpperText(), L"");
    EXPECT_EQ(model.Ans(), 6.0);
}

TEST(CalculatorModel, Memory)
{
    CalculatorModel model;
    Type(model, "7*2");
    // Nothing has been evaluated yet, so there is no value to store, and the recall that follows
    // must leave the typed text as it is.
    model.MemoryStore();
    EXPECT_FALSE(model.IsMemorySet());
    model.MemoryRecall();
    EXPECT_EQ(model.Expression(), "7*2");
    model.Evaluate();
    model.MemoryStore();
    EXPECT_TRUE(model.IsMemorySet());
    EXPECT_EQ(model.MemoryText(), L"M = 14");
    // Recall inserts the name $MEM rather than the number, and replaces the shown result instead
    // of multiplying with it.
    model.MemoryRecall();
    EXPECT_EQ(model.Expression(), "$MEM");
    EXPECT_EQ(model.MainText(), L"M");
    model.Evaluate();
    EXPECT_EQ(model.Ans(), 14.0);
    model.MemoryClear();
    EXPECT_EQ(model.MemoryText(), L"");
    EXPECT_EQ(model.Memory(), 0.0);
    model.Clear();
    model.MemoryRecall();
    EXPECT_TRUE(model.IsEmpty());
}

TEST(CalculatorModel, AngleUnits)
{
    CalculatorModel model;
    // DEG stands at both ends to prove that the cycle wraps after three steps.
    const wchar_t* cycle[] = {L"DEG", L"RAD", L"GRAD", L"DEG"};
    for (const wchar_t* text : cycle) {
        EXPECT_EQ(model.AngleModeText(), text);
        model.CycleAngleMode();
    }
    const struct {
        int cycles;
        const wchar_t* shown;
    } cases[] = {{0, L"0.5"}, {1, L"-0.9880316241"}, {2, L"0.4539904997"}};
    for (const auto& c : cases) {
        CalculatorModel unit;
        for (int i = 0; i < c.cycles; ++i)
            unit.CycleAngleMode();
        unit.AppendFunction("sin");
        Type(unit, "30");
        unit.Evaluate();
        EXPECT_EQ(unit.MainText(), c.shown);
        EXPECT_EQ(unit.Expression(), "sin(30)");
    }
    // Function names are matched whole: "asin" contains "sin" but gets a single suffix.
    EXPECT_EQ(CalculatorModel::AngleConverted("asin(sin(1))+cot(acos(tan(2)))", CalculatorModel::Grads),
              "asin_g(sin_g(1))+cot_g(acos_g(tan_g(2)))");
    EXPECT_EQ(CalculatorModel::AngleConverted("atan(1)", CalculatorModel::Radians), "atan_r(1)");
}

TEST(CalculatorModel, DisplayForm)
{
    // Only the powers ">(-1)", ">(2)" and ">(3)" are tried as raised digits; "^2" stays as typed,
    // and so does the "E" of a number.
    const struct {
        const char* text;
        const wchar_t* shown;
    } cases[] = {
        {"$EUL+$PI", L"e+\u03C0"},
        {"$ANS*$MEM", L"ANS*M"},
        {"sqrt(2)+cbrt(8)", L"\u221A(2)+\u00B3\u221A(8)"},
        {"3@8", L"3\u02E3\u221A8"},
        {"2>(-1)+2>(2)+2>(3)", L"2\u207B\u00B9+2\u00B2+2\u00B3"},
        {"asin(1)+acos(1)+atan(1)+acot(1)",
         L"sin\u207B\u00B9(1)+cos\u207B\u00B9(1)+tan\u207B\u00B9(1)+cot\u207B\u00B9(1)"},
        {"log10(2)*ln(2)/exp(1E-3)^2", L"log(2)*ln(2)/exp(1E-3)^2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculatorModel::DisplayForm(c.text), c.shown) << c.text;
}

TEST(CalculatorModel, DeepNestingIsRefusedWhileTyping)
{
    CalculatorModel model;
    // Presses 50 more than the parser's limit. The surplus keys are dropped, so the expression
    // holds exactly kMaxDepth parentheses and must still evaluate.
    for (int i = 0; i < Lepton::Parser::kMaxDepth + 50; ++i)
        Press(model, {kLeft});
    EXPECT_EQ(model.Expression(), std::string(Lepton::Parser::kMaxDepth, '('));
    Press(model, {Digit('1')});
    model.Evaluate();
    EXPECT_EQ(model.MainText(), L"1");
}

TEST(CalculatorModel, EvaluatesLikeThePythonReference)
{
    int checked = 0;
    for (const calctest::ReferenceRow& row : calctest::LoadReferenceRows()) {
        // A new model starts in degrees, so this is the number of unit changes needed: none for
        // deg, one for rad, two for grad. Rows with another mode get -1 and are skipped.
        const int cycles = row.mode == "deg" ? 0 : row.mode == "rad" ? 1 : row.mode == "grad" ? 2 : -1;
        if (cycles < 0)
            continue;
        ++checked;
        CalculatorModel model;
        for (int i = 0; i < cycles; ++i)
            model.CycleAngleMode();
        // The whole expression goes in as a single token; marked as an operand start, it is
        // accepted by the empty model and taken over unchanged.
        model.AppendToken(row.expression, true, false);
        ASSERT_EQ(model.Expression(), row.expression);
        model.Evaluate();
        // Widening char by char is right only while the reference text is plain ASCII.
        EXPECT_EQ(model.MainText(), std::wstring(row.text.begin(), row.text.end())) << row.expression;
        // The shown text is rounded to ten digits, so the full value behind it is compared as
        // well.
        EXPECT_TRUE(calctest::CloseToReference(model.Ans(), row.value))
            << row.mode << " " << row.expression << ": " << CalculatorModel::FormatResult(model.Ans());
    }
    // Without this check an empty reference table would let the test pass with nothing compared.
    EXPECT_GT(checked, 0) << "no reference rows read";
}

} // namespace
