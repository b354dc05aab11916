/*
 * Turns a parsed JPEG header into what decoding needs: MCU geometry, Huffman decoders and a record
 * for each component. The steps share one decoder structure and build on each other. Geometry
 * comes first, since the component records use its sampling factors; the Huffman decoders come
 * next, since the records borrow pointers to them. Skip tables come last, because they are reached
 * through the records.
 */
#include "jpeg/base_decoder.h"

#include "jpeg/header/header_parts.h"
#include "jpeg/transform/inverse.h"

namespace fotoquel {

// The count is checked first because it bounds the loops over the per-component arrays, here and
// in the later steps.
ZOLERROR seqdec_jpeg_baseline_init(ZOLJPEG_BASEDECODER& decoder) {
  const ZOLJPEG_HEADER& header = *decoder.header;
  if (header.componentCount == 0 || header.componentCount > ZOLJPEG_MAX_COMPONENTS) return ZOLERR_CORRUPT_DATA;
  Sampling largest{1, 1};
  decoder.blocksPerMcu = 0;
  for (uint8_t c = 0; c < header.componentCount; ++c) {
    const Sampling sampling = samplingOf(header.colorSpacing, c);
    decoder.horizontalFactors[c] = sampling.horizontal;
    decoder.verticalFactors[c] = sampling.vertical;
    largest = {std::max(largest.horizontal, sampling.horizontal), std::max(largest.vertical, sampling.vertical)};
    // Counting goes on past the limit while storing stops, so the geometry is complete even when
    // the format is refused at the end. With factors 2 x 2, 1 x 1 and 1 x 1 there are six blocks,
    // of components 0, 0, 0, 0, 1 and 2.
    for (int block = 0; block < sampling.horizontal * sampling.vertical; ++block, ++decoder.blocksPerMcu) {
      if (decoder.blocksPerMcu < ZOLJPEG_MAX_MCU_BLOCKS) decoder.blockComponents[decoder.blocksPerMcu] = c;
    }
  }
  decoder.mcuWidth = largest.horizontal * ZOLJPEG_BLOCK_SIDE;
  decoder.mcuHeight = largest.vertical * ZOLJPEG_BLOCK_SIDE;
  // Rounded up so that a partly covered MCU counts: 100 pixels in MCUs of 16 make 7.
  decoder.mcusPerRow = divideUp<uint32_t>(header.width, decoder.mcuWidth);
  decoder.mcuRows = divideUp<uint32_t>(header.height, decoder.mcuHeight);
  return decoder.blocksPerMcu > ZOLJPEG_MAX_MCU_BLOCKS ? ZOLERR_UNSUPPORTED_FORMAT : ZOLERR_OK;
}

ZOLERROR seqdec_jpeg_huffman_init(ZOLJPEG_BASEDECODER& decoder) {
  const ZOLJPEG_HEADER& header = *decoder.header;
  for (uint32_t c = 0; c < header.componentCount; ++c) {
    const uint8_t* dcTable = zoljpeg_getHeaderHuffmanTable(&header, header.dcSelector[c], false);
    const uint8_t* acTable = zoljpeg_getHeaderHuffmanTable(&header, header.acSelector[c], true);
    if (dcTable == nullptr || acTable == nullptr) return ZOLERR_CORRUPT_DATA;
    // Decoders are stored by table, not by component, so components that select the same table
    // share one, and a decoder that already exists is kept.
    OwnedHuffmanDecoder& dc = decoder.dcDecoders[header.dcSelector[c]];
    OwnedHuffmanDecoder& ac = decoder.acDecoders[header.acSelector[c]];
    if (!dc) ZOL_TRY(huffman_createDcDecoderHelper(dc.receive(), dcTable));
    if (!ac) ZOL_TRY(huffman_createAcDecoderHelper(ac.receive(), acTable));
  }
  return ZOLERR_OK;
}

ZOLERROR seqdec_jpeg_context_init(ZOLJPEG_BASEDECODER& decoder, INPUTSTREAM* reader) {
  const ZOLJPEG_HEADER& header = *decoder.header;
  for (uint32_t c = 0; c < header.componentCount; ++c) {
    ZOLJPEG_COMPONENT& component = decoder.components[c];
    component.quantization = zoljpeg_getHeaderQuantizationTable(&header, header.quantizationSelector[c]);
    if (component.quantization == nullptr) return ZOLERR_CORRUPT_DATA;
    component.reader = reader;
    // Borrowed from the arrays that own them; null if the Huffman step has not run.
    component.dcDecoder = decoder.dcDecoders[header.dcSelector[c]].get();
    component.acDecoder = decoder.acDecoders[header.acSelector[c]].get();
    makeDequantizer(component.quantization, component.dequantizer8x8);
    zoljpeg_preMultChen4x4(component.quantization, component.dequantizer4x4);
    // Rows of one MCU's samples without gaps: a horizontal factor of 2 gives 16.
    component.planeStride = decoder.horizontalFactors[c] * ZOLJPEG_BLOCK_SIDE;
    component.blocksPerMcu = decoder.horizontalFactors[c] * decoder.verticalFactors[c];
  }
  decoder.resetPredictors();
  return ZOLERR_OK;
}

ZOLERROR seqdec_jpeg_skip_init(ZOLJPEG_BASEDECODER& decoder) {
  for (const ZOLJPEG_COMPONENT& component : decoder.components) {
    // The loop covers unused records too, whose decoder is null.
    if (component.acDecoder != nullptr) ZOL_TRY(huffman_createSkipTableFast(component.acDecoder));
  }
  return ZOLERR_OK;
}

}  // namespace fotoquel
