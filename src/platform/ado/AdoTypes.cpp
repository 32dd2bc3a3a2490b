#include "platform/ado/AdoTypes.h"

bool AdoIsTextType(DataTypeEnum t) {
  switch (t) {
    case adBSTR: case adChar: case adWChar: case adVarChar: case adLongVarChar:
    case adVarWChar: case adLongVarWChar: case adGUID:
      return true;
    default:
      return false;
  }
}

bool AdoIsBinaryType(DataTypeEnum t) {
  return t == adBinary || t == adVarBinary || t == adLongVarBinary;
}

bool AdoIsLongType(DataTypeEnum t) {
  return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary;
}

bool AdoIsNumericType(DataTypeEnum t) {
  switch (t) {
    case adSmallInt: case adInteger: case adSingle: case adDouble: case adCurrency:
    case adDecimal: case adTinyInt: case adUnsignedTinyInt: case adBigInt: case adNumeric:
      return true;
    default:
      return false;
  }
}

bool AdoIsDateType(DataTypeEnum t) {
  return t == adDate || t == adDBDate || t == adDBTime || t == adDBTimeStamp;
}
