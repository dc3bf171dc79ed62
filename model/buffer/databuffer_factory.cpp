// The factory of the data-buffer family: the class of each data type.

#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"

namespace k7700
{

namespace
{

// Turns a data type code into a new, empty buffer object of the matching class. CreateForType
// settles the two types that need more than the code itself, frequency response and min/max, and
// looks up the others in a constant table whose rows hold an instance of this template. The result
// is a raw pointer from new, so the caller has to take ownership of it, or gets null when no class
// fits.
template <typename T> DataBuffer* make()
{
    return new T();
}

using Maker = DataBuffer* (*)();

// Holds a function pointer rather than an object, so the table can be constexpr and a buffer is
// constructed only when its row is chosen.
struct FactoryRow {
    int32_t type;
    Maker maker;
};

// Data types 5, 8, DT_FRESP (chosen by its response kind), DT_MIN_MAX (the
// inner type's class) and those not listed make no buffer here.
constexpr FactoryRow kFactory[] = {
    {DT_WIDEBAND, make<DataBufferStatic>},
    {DT_SPEED, make<DataBufferStatic>},
    {DT_DEMOD_WIDEBAND, make<DataBufferStatic>},
    {DT_DC, make<DataBufferStatic>},
    {DT_SMAX, make<DataBufferStatic>},
    {DT_SOUND_LEVEL, make<DataBufferStatic>},
    {DT_EQ_SOUND_LEVEL, make<DataBufferStatic>},
    {DT_IR_TEMPERATURE, make<DataBufferStatic>},
    {DT_ZOKT_WIDEBAND, make<DataBufferStatic>},
    {DT_ZOKT_DEMOD_WIDEBAND, make<DataBufferStatic>},
    {DT_VFD_BEARING, make<DataBufferStatic>},
    {DT_TIME, make<DataBufferTime>},
    {DT_DEMOD_TIME, make<DataBufferTime>},
    {DT_ZOKT_DEMOD_TIME, make<DataBufferTime>},
    {DT_ORDER_TIME, make<DataBufferTime>},
    {DT_ORDER_ANALYZER, make<DataBufferTime>},
    {DT_ORBIT, make<DataBufferOrbit>},
    {DT_SPEC, make<DataBufferSpec>},
    {DT_DEMOD_SPEC, make<DataBufferSpec>},
    {DT_ORDER_SPECTRUM, make<DataBufferSpec>},
    {DT_ZOKT_SPEC, make<DataBufferSpec>},
    {DT_ZOKT_DEMOD_SPEC, make<DataBufferSpec>},
    {DT_VFD_BEARING_SPEC, make<DataBufferSpec>},
    {DT_ZOKT_TIME, make<DataBufferZoktNew>},
    {DT_ORDERS, make<DataBufferOrda>},
    {DT_APS, make<DataBufferAps>},
    {DT_CENTER_LINE, make<DataBufferGaps>},
    {DT_BINARY_INPUT, make<DataBufferBinary>},
    {DT_OCTAVE_SPECTRUM, make<DataBufferOctave>},
    {DT_CEPSTRUM, make<DataBufferCeps>},
    {DT_MEROL, make<DataBufferMerol>},
    {DT_PHASE_SHIFT, make<DataBufferPhaseShift>},
    {DT_RECORD, make<DataBufferRecord>},
    {DT_ULTRASOUND, make<DataBufferUltrasound>},
    {DT_FILTERED_ORBIT, make<DataBufferFOrbit>},
    {DT_IR_CAMERA, make<DataBufferImage>},
    {DT_IMAGE, make<DataBufferImage>},
    {DT_MCSA, make<DataBufferMca>},
    {DT_COMPLEX_SMAX, make<DataBufferSmax>},
    {DT_DENSITY, make<DataBufferDensity>},
    {DT_SORVU_POINT, make<DataBufferSorvu>},
};

} // namespace

DataBuffer* DataBuffer::CreateForType(int32_t type, int32_t innerType, const DataCellTypeParam* typeRecord)
{
    if (type == DT_FRESP) {
        // Without a type record the response kind is unknown and the result is a DataBufferFrf;
        // the null test must stay ahead of the params access.
        const bool pas = typeRecord && typeRecord->params.fresp.frespResult == FRESP_RESULT_PAS;
        return pas ? make<DataBufferPas>() : make<DataBufferFrf>();
    }
    if (type == DT_MIN_MAX) {
        // A MinMax cell gets the buffer of its inner type; MinMax of MinMax
        // is not supported.
        if (innerType == DT_MIN_MAX)
            return nullptr;
        // Recurses one level at most, as the inner type is not DT_MIN_MAX here: DT_MIN_MAX with
        // inner DT_SPEED yields a DataBufferStatic. The type record goes along so that an inner
        // DT_FRESP can still choose its class.
        return CreateForType(innerType, innerType, typeRecord);
    }
    // The first matching row wins, so a second row for the same type would have no effect.
    for (const FactoryRow& row : kFactory) {
        if (row.type == type)
            return row.maker();
    }
    return nullptr;
}

} // namespace k7700
