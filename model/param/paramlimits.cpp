/*
 * Supplies the list, check and name overrides for typed limits and identifiers. Positive values
 * share one template that offers only free entry and refuses anything not above zero, while
 * identifiers go unchecked and differ in whether zero is offered. Names come from the shared word
 * table through param_word_text.
 */
#include "model/param/paramlimits.h"

#include <array>

#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

template <class T> VariableList ParamDstPositive<T>::GetAllowedValues() const
{
    return user_entry_only();
}

template <class T> void ParamDstPositive<T>::CheckTyped(const T& value) const
{
    if (!(value > T(0))) { // NaN fails too
        CString text;
        // The limit is worded by the parameter's own ValueToText, so the message shows zero in the
        // same format as its values.
        throw Exceptions::MustBeGreater(this, this->ValueToText(text, T(0)));
    }
}

// The header declares these two instantiations extern and the member bodies exist only here, so
// another T needs its own line.
template class ParamDstPositive<float>;
template class ParamDstPositive<double>;

CString& ParamDstMultiplier::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Multiplier);
}

CString& ParamDstAccLimitsMultiplier::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::AccLimitsMultiplier);
}

CString& ParamDstVelLimitsMultiplier::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::VelLimitsMultiplier);
}

CString& ParamDstMultiplier64::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Multiplier);
}

CString& ParamDstWarning::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Warning);
}

CString& ParamDstDanger::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Danger);
}

CString& ParamDstRef100::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Ref100);
}

VariableList ParamDstIdentifier::GetAllowedValues() const
{
    // ParamDstSourceId answers no, since its value for no source is all bits set and not 0.
    if (!OffersZero())
        return user_entry_only();
    static const std::array<uint32_t, 1> zero{0};
    return values_list<uint32_t>(zero, true);
}

CString& ParamDstMachineId::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::MachineId);
}

CString& ParamDstMachinePartId::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::MachinePartId);
}

CString& ParamDstSourceId::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::SourceID);
}

} // namespace k7700
