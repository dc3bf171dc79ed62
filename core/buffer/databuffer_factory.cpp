// The factory of the data-buffer family: the class of each data type.

#include "core/buffer/databuffer.h"
#include "core/buffer/databuffer_kinds.h"

namespace k7700
{

namespace
{

template <typename T> DataBuffer* make()
{
    return new T();
}

using Maker = DataBuffer* (*)();

struct FactoryRow {
    int32_t type;
    Maker maker;
};

// Data types 5, 8, 11 (chosen by its response kind), 35 (the inner type's
// class) and those not listed make no buffer here.
constexpr FactoryRow kFactory[] = {
    {1, make<DataBufferStatic>},      {6, make<DataBufferStatic>},      {12, make<DataBufferStatic>},
    {15, make<DataBufferStatic>},     {17, make<DataBufferStatic>},     {20, make<DataBufferStatic>},
    {21, make<DataBufferStatic>},     {26, make<DataBufferStatic>},     {50, make<DataBufferStatic>},
    {51, make<DataBufferStatic>},     {53, make<DataBufferStatic>},     {2, make<DataBufferTime>},
    {14, make<DataBufferTime>},       {47, make<DataBufferTime>},       {55, make<DataBufferTime>},
    {56, make<DataBufferTime>},       {3, make<DataBufferOrbit>},       {4, make<DataBufferSpec>},
    {13, make<DataBufferSpec>},       {29, make<DataBufferSpec>},       {48, make<DataBufferSpec>},
    {49, make<DataBufferSpec>},       {54, make<DataBufferSpec>},       {7, make<DataBufferZoktNew>},
    {9, make<DataBufferOrda>},        {10, make<DataBufferAps>},        {16, make<DataBufferGaps>},
    {18, make<DataBufferBinary>},     {19, make<DataBufferOctave>},     {22, make<DataBufferCeps>},
    {23, make<DataBufferMerol>},      {24, make<DataBufferPhaseShift>}, {25, make<DataBufferRecord>},
    {27, make<DataBufferUltrasound>}, {28, make<DataBufferFOrbit>},     {30, make<DataBufferImage>},
    {31, make<DataBufferImage>},      {32, make<DataBufferMca>},        {33, make<DataBufferSmax>},
    {34, make<DataBufferDensity>},    {52, make<DataBufferSorvu>},
};

} // namespace

DataBuffer* DataBuffer::CreateForType(int32_t type, int32_t innerType, const DataCellTypeParam* typeRecord)
{
    if (type == DT_FRESP) {
        const bool pas = typeRecord && typeRecord->params.fresp.frespResult == FRESP_RESULT_PAS;
        return pas ? make<DataBufferPas>() : make<DataBufferFrf>();
    }
    if (type == DT_MIN_MAX) {
        // A MinMax cell gets the buffer of its inner type; MinMax of MinMax
        // is not supported.
        if (innerType == DT_MIN_MAX)
            return nullptr;
        return CreateForType(innerType, innerType, typeRecord);
    }
    for (const FactoryRow& row : kFactory) {
        if (row.type == type)
            return row.maker();
    }
    return nullptr;
}

} // namespace k7700
