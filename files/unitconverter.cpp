/*
 * Sets up the factor and offset between two units once, so that each later conversion is plain
 * arithmetic, and decides whether an impossible conversion becomes the identity or an exception.
 */
#include "files/unitconverter.h"

#include "core/base/unitconv.h"
#include "files/utilserror.h"
#include "platform/sys/wformat.h"
#include "text/langtexts.h"
#include "text/unittexts.h"

UnitConverter::UnitConverter(const k7700::Unit& source, const k7700::Unit& target, bool lenient)
    : source_(source), target_(target)
{
    if (k7700::unit_conversion(&source, &target, factor_, offset_))
        return;
    // Restores the identity, whatever the failed call left in the two members.
    factor_ = 1.0;
    offset_ = 0.0;
    if (lenient)
        return;
    const CString sourceText = UnitText(&source);
    const CString targetText = UnitText(&target);
    throw utils::UtilsError(sys::wformat(L"%s: %s, %s", lang::Messages::ErrConvertingUnits().c_str(),
                                         sourceText.GetString(), targetText.GetString()),
                            sys::wformat(L"Error while converting units: %s, %s", sourceText.GetString(),
                                         targetText.GetString()));
}

UnitConverter::UnitConverter(double factor, double offset) : factor_(factor), offset_(offset) {}

// The separate flag marks the text as made even if it is empty. The reference stays valid as long
// as the converter lives.
const CString& UnitConverter::TargetText()
{
    if (!hasTargetText_) {
        targetText_ = UnitText(&target_);
        hasTargetText_ = true;
    }
    return targetText_;
}
