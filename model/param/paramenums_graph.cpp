// The scales of the graph axes and the drawing of graph lines. Their settings
// keys are fixed texts, so stored graph settings survive a change of
// language.

#include "model/param/paramenums.h"
#include "model/param/paramwords.h"

namespace k7700
{

// Describes the axis scales and the line style of a graph. The x and y axes share one list of
// scale texts and differ in title, fixed name and permitted values: the y axis adds decibels to
// the linear and logarithmic scales. The text list may therefore be longer than the value list of
// a parameter.
const std::vector<const LangText*>& ParamDstAxeMetrics::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::AxisLinear, ParamWord::AxisLogaritmic, ParamWord::AxisDb});
    return texts;
}

CString& ParamDstAxeX::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::AxisX);
}

CString& ParamDstAxeX::GetNameEx(CString& out) const
{
    return out = L"metric x";
}

// No AXE_DB here, although the shared texts include a word for it.
const std::vector<AxeMetrics>& ParamDstAxeX::GetValues() const
{
    static const std::vector<AxeMetrics> values{AXE_LIN, AXE_LOG};
    return values;
}

CString& ParamDstAxeY::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::AxisY);
}

CString& ParamDstAxeY::GetNameEx(CString& out) const
{
    return out = L"metric y";
}

const std::vector<AxeMetrics>& ParamDstAxeY::GetValues() const
{
    static const std::vector<AxeMetrics> values{AXE_LIN, AXE_LOG, AXE_DB};
    return values;
}

CString& ParamDstGraphLines::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::GraphLines);
}

CString& ParamDstGraphLines::GetNameEx(CString& out) const
{
    return out = L"graph lines";
}

const std::vector<GraphLines>& ParamDstGraphLines::GetValues() const
{
    static const std::vector<GraphLines> values{GRAPH_LINES_CONTINUOUS, GRAPH_LINES_DISCRETE};
    return values;
}

// Has three texts for two permitted values: the one for both styles together has no counterpart in
// GetValues().
const std::vector<const LangText*>& ParamDstGraphLines::GetTexts() const
{
    static const std::vector<const LangText*> texts = param_word_list(
        {ParamWord::GraphLinesContinuous, ParamWord::GraphLinesDiscrete, ParamWord::GraphLinesBoth});
    return texts;
}

} // namespace k7700
