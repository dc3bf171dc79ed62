// The cursor read-out texts of the graph base: each builder converts the
// values at the cursor through the axes of the pane they are plotted on,
// formats them and replaces readoutText.

#include <cfloat>
#include <cmath>
#include <mutex>

#include "graphs/gui/graph.h"
#include "model/buffer/databuffer.h"
#include "text/counttexts.h"
#include "text/fixedformat.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"

namespace
{

// A conversion that leaves the finite numbers (the x of line 0 on a
// reciprocal axis, a level of nothing) has no value to show.
double finite_or_none(double x)
{
    // NaN and both infinities become DBL_MAX here, so the code after it needs only one comparison
    // to recognise a missing value.
    return std::isfinite(x) ? x : DBL_MAX;
}

double through(const Axe& axis, double x)
{
    return CGraph::AxisValue(axis, x);
}

CString value_text(const Axe& axis, double value)
{
    return CGraph::ReadoutValueText(axis, value);
}

} // namespace

// An axis without a transform shows its stored values unchanged. The finite check covers both
// branches, so a stored NaN also comes back as DBL_MAX.
double CGraph::AxisValue(const Axe& axis, double value)
{
    const Transform* t = axis.valueTransform();
    return finite_or_none(t ? t->ApplyForward(value) : value);
}

// An axis whose labels have a creator turns a line into its position by itself, bypassing the
// value transform. Any other axis treats the line number as a plain value and scales it through
// AxisValue.
double CGraph::LineTime(const Axe& axis, int line)
{
    if (axis.labels().GetCreator())
        return finite_or_none(axis.labels().ToAxis(line));
    return AxisValue(axis, line);
}

CString CGraph::AxisValueText(const Axe& axis, double value)
{
    return FormatNumberDefault(AxisValue(axis, value));
}

CString CGraph::ReadoutValueText(const Axe& axis, double value)
{
    // The zero test below works on the converted number, because a transform with an offset can
    // turn a stored zero into something else and the other way round.
    const double shown = AxisValue(axis, value);
    CString text = FormatNumberDefault(shown);
    // A value that the instrument's digits round to nothing (a few
    // micrometres per second without "Display Small Values") would read
    // "0.000" beside a line that is not zero: the cursor writes it with its
    // exponent instead.
    if (shown != 0.0 && shown != DBL_MAX && std::isfinite(shown) &&
        text.str().find_first_of(L"123456789") == std::wstring::npos)
        FormatNumberTo(text, shown, CurrentFormatSettings().precisionGraph, false, true, false, false);
    return text;
}

void CGraph::FrequencyFields(const SignalWindowDynamic& window, CString& f, CString& ord,
                             bool& withOrder) const
{
    const k7700::ViewRange& w = Window();
    f = FormatFixed4(through(window.abscissa, w.cursor));
    const double speed = GetSpeed();
    withOrder = speed != 0.0;
    if (withOrder)
        ord = FormatFixed3(finite_or_none(w.cursor * w.step / speed));
}

// Here a belongs to the horizontal axis and b to the vertical one; swapping them would scale each
// with the wrong unit.
void CGraph::ReadoutTwoValues(const SignalWindowDynamic& window, double a, double b, const CString& nameA,
                              const CString& nameB)
{
    readoutText.Format(L"%s=%s; %s=%s", nameA, value_text(window.abscissa, a), nameB,
                       value_text(window.ordinate, b));
}

// FrequencyFields supplies the leading fields, and its withOrder result decides whether the text
// has an order field or leaves it out completely.
void CGraph::ReadoutAmplitude(const SignalWindowDynamic& window, double value, const CString& name)
{
    CString f, ord;
    bool withOrder = false;
    FrequencyFields(window, f, ord, withOrder);
    const CString v = value_text(window.ordinate, value);
    if (withOrder)
        readoutText.Format(L"f=%s; ord=%s; %s=%s", f, ord, name, v);
    else
        readoutText.Format(L"f=%s; %s=%s", f, name, v);
}

void CGraph::ReadoutAmplitudeCoherence(const SignalWindowDynamic& window,
                                       const SignalWindowDynamic& coherenceWindow, double value,
                                       double coherence, const CString& name)
{
    CString f, ord;
    bool withOrder = false;
    FrequencyFields(window, f, ord, withOrder);
    const CString v = value_text(window.ordinate, value);
    // Coherence has a pane of its own, so it is converted through that pane's ordinate; the
    // amplitude's ordinate would apply the wrong unit and scale.
    const CString coh = TwoDecimalsOrDashText(through(coherenceWindow.ordinate, coherence));
    if (withOrder)
        readoutText.Format(L"f=%s; ord=%s; %s=%s; Coh=%s", f, ord, name, v, coh);
    else
        readoutText.Format(L"f=%s; %s=%s; Coh=%s", f, name, v, coh);
}

void CGraph::ReadoutCoherence(const SignalWindowDynamic& window, double coherence, const CString& name)
{
    CString f, ord;
    bool withOrder = false;
    FrequencyFields(window, f, ord, withOrder);
    // The coherence is the plotted curve itself here, so the ordinate of the same pane serves,
    // unlike in ReadoutAmplitudeCoherence.
    const CString coh = TwoDecimalsOrDashText(through(window.ordinate, coherence));
    if (withOrder)
        readoutText.Format(L"f=%s; ord=%s; %s=%s", f, ord, name, coh);
    else
        readoutText.Format(L"f=%s; %s=%s", f, name, coh);
}

void CGraph::ReadoutPhase(const SignalWindowDynamic& window, double phase, const CString& name)
{
    const CString p = FormatSignedOneDecimal(through(window.ordinate, phase));
    // The abscissa of an order spectrum already counts orders, so its converted cursor is written
    // as ord and no frequency is shown. The buffer is tested first because Type() describes its
    // content.
    if (buffer && Type().IsOrderSpectrum()) {
        readoutText.Format(L"ord=%s; %s=%s", FormatFixed4(through(window.abscissa, Window().cursor)), name,
                           p);
        return;
    }
    CString f, ord;
    bool withOrder = false;
    FrequencyFields(window, f, ord, withOrder);
    if (withOrder)
        readoutText.Format(L"f=%s; ord=%s; %s=%s", f, ord, name, p);
    else
        readoutText.Format(L"f=%s; %s=%s", f, name, p);
}

// The cursor is passed as a line index; LineTime turns it into the time shown on the axis.
void CGraph::ReadoutTime(const SignalWindowDynamic& window, int cursorLine, double value, const CString& name)
{
    readoutText.Format(L"t=%s; %s=%s", FormatFixed4(LineTime(window.abscissa, cursorLine)), name,
                       value_text(window.ordinate, value));
}

// Both totals go through the same ordinate as the value, so all three numbers share one unit and
// can be compared directly.
void CGraph::ReadoutTimeTotals(const SignalWindowDynamic& window, int cursorLine, double value,
                               const CString& name, double totalRms, double total0P)
{
    readoutText.Format(L"t=%s; %s=%s; totRMS=%s; tot0P=%s",
                       FormatFixed4(LineTime(window.abscissa, cursorLine)), name,
                       value_text(window.ordinate, value), value_text(window.ordinate, totalRms),
                       value_text(window.ordinate, total0P));
}

void CGraph::ReadoutSegment(const SignalWindowDynamic& window, int cursorLine, int width, double value,
                            const CString& name, const wchar_t* rmsName, double rms, const wchar_t* peakName,
                            double peak)
{
    // The segment is taken as one period: 50 lines with a step of 0.001 last 0.05, which gives a
    // frequency of 1 / 0.05 = 20. A width of zero or less has no frequency and shows a dash
    // instead of dividing by zero.
    const double step = Window().step;
    const double period = width * step;
    const CString f = period > 0.0
                          ? FormatInUserUnitA(1.0 / period, CurrentFormatSettings().precisionGraph, true)
                          : CString(L"-");
    // The length is the difference of two converted positions, so a constant offset of the axis
    // cancels out. Converting the width alone would add that offset to it.
    const double axisStep =
        through(window.abscissa, cursorLine + width) - through(window.abscissa, cursorLine);
    readoutText.Format(L"t=%s; d=%s; f=%s%s; %s=%s; %s=%s; %s=%s",
                       FormatFixed4(LineTime(window.abscissa, cursorLine)), FormatFixed4(axisStep), f,
                       CString(FrequencyUnitLabel()), name, value_text(window.ordinate, value), rmsName,
                       value_text(window.ordinate, rms), peakName, value_text(window.ordinate, peak));
}
