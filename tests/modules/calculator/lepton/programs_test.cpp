// The flattened programs: the layout of the stack program and of the
// workspace program, their errors, and values equal to the tree's.

#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/parser.h"
#include "modules/calculator/lepton/stackprogram.h"
#include "modules/calculator/lepton/workspaceprogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Lepton::Parser;

TEST(LeptonStackProgram, PostfixLayoutAndValue)
{
    const Lepton::StackProgram program = Parser().parse("x+2").createStackProgram();
    // ASSERT ends the test here on a mismatch, since the calls below use indices that would then
    // not exist.
    ASSERT_EQ(program.getOperationCount(), 3);
    // The last operand is pushed first, so the first one ends up on top of the stack. The sum
    // would hide a mix-up of the two, but a subtraction or division depends on this order.
    EXPECT_EQ(program.getOperation(0).getName(), "2");
    EXPECT_EQ(program.getOperation(1).getName(), "x");
    EXPECT_EQ(program.getOperation(2).getName(), "+");
    // Both operands have to be on the stack before the + takes them, so two places are enough.
    EXPECT_EQ(program.getStackSize(), 2);
    EXPECT_EQ(program.getMaxArgs(), 2);
    EXPECT_EQ(program.evaluate({{"x", 1.0}}), 3.0);
    try {
        program.evaluate();
        ADD_FAILURE() << "missing variable accepted";
    } catch (const Lepton::Exception& e) {
        EXPECT_STREQ(e.what(), "No value specified for variable x");
    }
}

TEST(LeptonWorkspaceProgram, SharedSubtreesGetOneSlot)
{
    // The program is built from the simplified tree: x+1 becomes an addition with a constant, and
    // the product of two equal subtrees becomes a square. Two steps remain, with x in slot 0, x+1
    // in slot 1 and the result in slot 2.
    Lepton::WorkspaceProgram program = Parser().parse("(x+1)*(x+1)").createWorkspaceProgram();
    ASSERT_EQ(program.getStepCount(), 2);
    EXPECT_EQ(program.getStepOperation(0).getName(), "1+");
    EXPECT_EQ(program.getStepTarget(0), 1);
    EXPECT_EQ(program.getStepArguments(0), std::vector<int>{0});
    EXPECT_EQ(program.getStepOperation(1).getName(), "square");
    EXPECT_EQ(program.getStepTarget(1), 2);
    EXPECT_EQ(program.getStepArguments(1), std::vector<int>{1});
    EXPECT_EQ(program.getVariables(), (std::set<std::string>{"x"}));
    // The reference points at the variable's slot, so writing through it sets the input of the
    // next evaluate: 2 gives 3 and then 9.
    program.getVariableReference("x") = 2.0;
    EXPECT_EQ(program.evaluate(), 9.0);

    // Operands that do not lie in consecutive slots are gathered first.
    Lepton::WorkspaceProgram gathered = Parser().parse("(x+y)/x").createWorkspaceProgram();
    gathered.getVariableReference("x") = 4.0;
    gathered.getVariableReference("y") = 2.0;
    // x and y take slots 0 and 1 and the sum slot 2, so the division reads slots 2 and 0, in the
    // order of its operands. With 4 and 2 this gives 6 / 4 = 1.5.
    EXPECT_EQ(gathered.getStepArguments(gathered.getStepCount() - 1), (std::vector<int>{2, 0}));
    EXPECT_EQ(gathered.evaluate(), 1.5);
    // A copy has a workspace of its own.
    Lepton::WorkspaceProgram copy = gathered;
    // Only the copy gets y = 6, giving 10 / 4 = 2.5. The original has to stay at 1.5, which would
    // fail if the two shared their slots.
    copy.getVariableReference("y") = 6.0;
    EXPECT_EQ(copy.evaluate(), 2.5);
    EXPECT_EQ(gathered.evaluate(), 1.5);
}

TEST(LeptonWorkspaceProgram, NanConstantsGetTheirSlots)
{
    // A NaN constant never compares equal to itself; its step still reads
    // the slot it was compiled into.
    Lepton::WorkspaceProgram program = Parser().parse("min(x, 0/0) + max(0/0, x)").createWorkspaceProgram();
    // Each step may read only slots below its own target, because those are filled by then. A
    // search that finds no slot would show up here as an index out of this range.
    for (int step = 0; step < program.getStepCount(); ++step)
        for (const int slot : program.getStepArguments(step))
            EXPECT_TRUE(slot >= 0 && slot < program.getStepTarget(step))
                << "step " << step << " reads " << slot;
    program.getVariableReference("x") = 2.0;
    // min(2, NaN) keeps its first argument and gives 2, but max(NaN, 2) keeps the NaN, so the sum
    // is NaN.
    EXPECT_TRUE(std::isnan(program.evaluate()));
    // On its own, the min shows that the constant is read as the second argument; in the sum
    // above, the NaN from max would cover up a wrong value.
    Lepton::WorkspaceProgram first = Parser().parse("min(x, 0/0)").createWorkspaceProgram();
    first.getVariableReference("x") = 2.0;
    EXPECT_EQ(first.evaluate(), 2.0);
}

TEST(LeptonWorkspaceProgram, VariableAloneAndUnknownNames)
{
    Lepton::WorkspaceProgram program = Parser().parse("x").createWorkspaceProgram();
    // A lone variable needs no step: evaluate returns its slot directly, and that slot holds 0
    // until it is set.
    EXPECT_EQ(program.getStepCount(), 0);
    EXPECT_EQ(program.evaluate(), 0.0);
    program.getVariableReference("x") = 5.0;
    EXPECT_EQ(program.evaluate(), 5.0);
    try {
        program.getVariableReference("y");
        ADD_FAILURE() << "unknown variable accepted";
    } catch (const Lepton::Exception& e) {
        EXPECT_STREQ(e.what(), "getVariableReference: Unknown variable 'y'");
    }
}

TEST(LeptonPrograms, GiveTheTreesValues)
{
    // The expressions cover shared subtrees, swapped operands, constant and variable exponents and
    // definitions that expand to x and y. The 7 has no variables at all, which is why the setters
    // below are guarded.
    const char* expressions[] = {
        "x+2*y",
        "sin(x)*sin(x)+sin(x)",
        "min(x,y)-max(y,x)",
        "x*y+y*x",
        "(x+y)*x - y/(x-1)",
        "2^x + x^2 + x^2.5 + x^-3",
        "3@(x+y) + x>2 - -y",
        "erf(x/y) + erfc(y/x) + abs(x-y) + step(x-y) + delta(x-x)",
        "cot_o(x*30) + asin_g(y/10) + log10(x) + ln(y) + cbrt(x)",
        "a*b;a=x+1;b=y-1",
        "7",
    };
    // The negative x makes log10(x) and x^2.5 NaN, so the branch for NaN is reached as well.
    const std::vector<std::pair<double, double>> points = {{0.3, 1.7}, {2.0, 5.0}, {-1.25, 4.5}};
    for (const char* text : expressions) {
        const Lepton::ParsedExpression tree = Parser().parse(text);
        const Lepton::StackProgram stack = tree.createStackProgram();
        Lepton::WorkspaceProgram workspace = tree.createWorkspaceProgram();
        for (const auto& [x, y] : points) {
            const double expected = tree.evaluate({{"x", x}, {"y", y}});
            const double onStack = stack.evaluate({{"x", x}, {"y", y}});
            // Asking for a name the program does not contain throws, so the set of its variables
            // is checked first.
            if (workspace.getVariables().count("x"))
                workspace.getVariableReference("x") = x;
            if (workspace.getVariables().count("y"))
                workspace.getVariableReference("y") = y;
            const double inWorkspace = workspace.evaluate();
            // NaN is not equal to itself, so the comparisons below would fail even when all three
            // ways agree.
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(onStack) && std::isnan(inWorkspace)) << text;
                continue;
            }
            // The stack program does the same operations as the tree without simplifying, so the
            // results have to be identical to the last bit.
            EXPECT_EQ(onStack, expected) << text << " at " << x << ", " << y;
            // The workspace program runs the simplified tree: x/3 becomes
            // x*(1/3), which may differ in the last bits.
            EXPECT_NEAR(inWorkspace, expected, 1e-13 * std::max(1.0, std::fabs(expected)))
                << text << " at " << x << ", " << y;
        }
    }
}

} // namespace
