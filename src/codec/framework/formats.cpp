/*
 * Pairs each image format with the function that creates its decoder factory; the length is fixed
 * by QXDECODER_FORMAT_COUNT, so a new row needs that count raised too.
 */
#include "fotoquel/codec/formats.h"

const QXDECODER_FORMAT formatToDecoder[QXDECODER_FORMAT_COUNT] = {
    {ORBA_IMAGEFORMAT_JPEG, qxvoskel_createDecoderFactory}, {ORBA_IMAGEFORMAT_JPS, qxvoskel_createJpsDecoderFactory},
    {ORBA_IMAGEFORMAT_BMP, qxbmp_createDecoderFactory},     {ORBA_IMAGEFORMAT_PNG, qxpng_createDecoderFactory},
    {ORBA_IMAGEFORMAT_TIFF, qxtiff_createDecoderFactory},   {ORBA_IMAGEFORMAT_WBMP, qxwbmp_createDecoderFactory},
    {ORBA_IMAGEFORMAT_GIF, qxgif_createDecoderFactory},
};
