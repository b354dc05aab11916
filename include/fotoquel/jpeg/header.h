/** @file
 *  Everything about a JPEG stream but its entropy-coded data: the record, its parser and its queries. */
#pragma once

#include "fotoquel/foundation/stream.h"
#include "fotoquel/pixel/color_spacing.h"

FOTOQUEL_BEGIN_DECLS

enum {
  ZOLJPEG_MAX_COMPONENTS = 4,
  ZOLJPEG_MAX_TABLES = 4, /**< Of each kind: DC, AC and quantisation. */
  ZOLJPEG_MAX_MCU_BLOCKS = 16,
  ZOLJPEG_BLOCK_SIDE = 8,
  ZOLJPEG_BLOCK_SIZE = 64,
  ZOLJPEG_MAX_CODE_LENGTH = 16, /**< A Huffman table is this many code counts, followed by its symbols. */
  ZOLJPEG_MAX_SYMBOLS = 256
};

/** What the components of a frame mean. */
typedef int32_t ZOLJPEG_COLORTYPE;

enum {
  ZOLJPEG_COLORTYPE_YCBCR = 1, /**< Grey too. */
  ZOLJPEG_COLORTYPE_RGB = 2,
  ZOLJPEG_COLORTYPE_CMYK = 3,
  ZOLJPEG_COLORTYPE_YCCK = 4,
  ZOLJPEG_COLORTYPE_ADOBE_CMYK = 5 /**< Stored inverted. */
};

/** Who destroys a header. */
enum { ZOLJPEG_OWNER_CALLER = 0, ZOLJPEG_OWNER_RANDOM_ACCESS = 1, ZOLJPEG_OWNER_SEQUENTIAL = 2 };

/** Huffman tables by identifier; NULL where there is none. The header writers fill in the byte sizes. */
typedef struct ZOLJPEG_HUFFMANTABLES {
  uint8_t* dc[ZOLJPEG_MAX_TABLES];
  uint32_t dcSize[ZOLJPEG_MAX_TABLES];
  uint8_t* ac[ZOLJPEG_MAX_TABLES];
  uint32_t acSize[ZOLJPEG_MAX_TABLES];
} ZOLJPEG_HUFFMANTABLES;

typedef struct ZOLJPEG_COMMENT {
  uint16_t length;
  uint8_t* text; /**< Not terminated. */
} ZOLJPEG_COMMENT;

typedef struct ZOLJPEG_RATIONAL {
  uint32_t numerator;
  uint32_t denominator;
} ZOLJPEG_RATIONAL;

typedef struct ZOLJPEG_SRATIONAL {
  int32_t numerator;
  int32_t denominator;
} ZOLJPEG_SRATIONAL;

typedef struct ZOLJPEG_MPENTRY {
  uint32_t attribute;
  uint32_t size;
  uint32_t offset; /**< From the MPF offset base; 0 for the first image. */
  uint16_t dependentImage1;
  uint16_t dependentImage2;
} ZOLJPEG_MPENTRY;

enum { ZOLJPEG_MPF_ID_LENGTH = 33, ZOLJPEG_MPF_TAG_SETS = 3 };

typedef struct ZOLJPEG_MPIMAGEID {
  char text[ZOLJPEG_MPF_ID_LENGTH + 1];
} ZOLJPEG_MPIMAGEID;

/** The Multi-Picture Format segment (CIPA DC-007). */
typedef struct ZOLJPEG_MPF {
  uint32_t present;
  uint32_t offsetBase; /**< The stream position that the segment's offsets count from. */
  uint32_t numberOfImages;
  uint32_t entryCount; /**< The length of `entries`. A later tag may have changed numberOfImages. */
  ZOLJPEG_MPENTRY* entries;
  uint32_t imageIdCount;
  ZOLJPEG_MPIMAGEID* imageIds;
  uint32_t totalFrames;
  uint32_t individualImageNumber;
  uint32_t panoramaOrientation;
  ZOLJPEG_RATIONAL panoramaOverlapHorizontal;
  ZOLJPEG_RATIONAL panoramaOverlapVertical;
  uint32_t baseViewpointNumber;
  ZOLJPEG_SRATIONAL convergenceAngle;
  ZOLJPEG_RATIONAL baselineLength;
  ZOLJPEG_SRATIONAL verticalDivergence;
  ZOLJPEG_SRATIONAL axisDistanceX;
  ZOLJPEG_SRATIONAL axisDistanceY;
  ZOLJPEG_SRATIONAL axisDistanceZ;
  ZOLJPEG_SRATIONAL yawAngle;
  ZOLJPEG_SRATIONAL pitchAngle;
  ZOLJPEG_SRATIONAL rollAngle;
  uint32_t tagsPresent[ZOLJPEG_MPF_TAG_SETS]; /**< Bit n of set k stands for tag 0xB000 + 0x100 k + n. */
} ZOLJPEG_MPF;

/** The record owns what it points to. Selectors and identifiers are listed by frame component. */
typedef struct ZOLJPEG_HEADER {
  uint32_t owner;
  uint16_t width;
  uint16_t height;
  ZOLJPEG_HUFFMANTABLES huffman;
  uint8_t* quantization[ZOLJPEG_MAX_TABLES]; /**< 64 entries in natural order, none of them 0. */
  uint8_t dcSelector[ZOLJPEG_MAX_COMPONENTS];
  uint8_t acSelector[ZOLJPEG_MAX_COMPONENTS];
  uint8_t quantizationSelector[ZOLJPEG_MAX_COMPONENTS];
  uint8_t componentId[ZOLJPEG_MAX_COMPONENTS];
  uint32_t componentCount;
  ORBA_COLORSPACING colorSpacing; /**< The factors are halved for as long as all are even; 1 x 1 for grey. */
  uint16_t restartInterval;       /**< In MCUs; 0 for none. */
  uint32_t hasApp0;
  uint32_t hasJps;
  uint32_t jpsDescriptor;
  uint32_t hasAdobe;
  uint8_t adobeTransform;
  uint16_t commentCount;
  ZOLJPEG_COMMENT* comments;
  uint32_t
      firstMcuPosition; /**< Of the entropy-coded data; in a progressive stream, of what follows the frame header. */
  uint8_t* exif;        /**< The first APP1 payload that begins with "Exif". Progressive headers keep none. */
  uint32_t exifLength;
  uint32_t exifIsBorrowed; /**< The block belongs to someone else. */
  ZOLJPEG_MPF mpf;
  uint32_t progressive;
  uint32_t startPosition; /**< Where the last parse began. */
} ZOLJPEG_HEADER;

FOTOQUEL_API ZOLERROR zoljpeg_createHeader(ZOLJPEG_HEADER** header);
FOTOQUEL_API void zoljpeg_destroyHeader(ZOLJPEG_HEADER* header);

/** Parses from the stream's position through the first scan header, or through the frame header of a progressive
 *  picture. With `keepTables` the stream's tables are passed over and the header keeps those that it has.
 *
 *  Not resumable: after ZOLERR_NEED_MORE_DATA, seek back to the header's startPosition and parse again.
 *  @return ZOLERR_JPEG_NO_SOI; ZOLERR_BAD_SIZE for arithmetic, lossless or 12-bit coding and 16-bit tables;
 *          ZOLERR_UNSUPPORTED_FORMAT for a sampling factor of 3; ZOLERR_JPEG_COMPONENT_COUNT;
 *          ZOLERR_JPEG_BAD_SCAN_HEADER unless a baseline scan holds all components in frame order;
 *          ZOLERR_DOES_NOT_FIT for a bad MPF segment; ZOLERR_JPEG_BAD_SEGMENT, ZOLERR_JPEG_TRUNCATED or
 *          ZOLERR_CORRUPT_DATA for other damage; or the stream's code. */
FOTOQUEL_API ZOLERROR zoljpeg_parseHeader(QXSTREAM* stream, ZOLJPEG_HEADER* header, int keepTables);

/* Queries. What they point to stays the header's. An identifier or component above 3 gives NULL or 0. */

FOTOQUEL_API uint16_t zoljpeg_getHeaderWidth(const ZOLJPEG_HEADER* header);
FOTOQUEL_API uint16_t zoljpeg_getHeaderHeight(const ZOLJPEG_HEADER* header);
FOTOQUEL_API ORBA_COLORSPACING zoljpeg_getColorSpacing(const ZOLJPEG_HEADER* header);
FOTOQUEL_API uint32_t zoljpeg_getNumberOfComponents(ORBA_COLORSPACING spacing);
FOTOQUEL_API ZOLJPEG_COLORTYPE zoljpeg_getJPGColorType(const ZOLJPEG_HEADER* header);
FOTOQUEL_API int zoljpeg_isProgressive(const ZOLJPEG_HEADER* header);
FOTOQUEL_API uint32_t zoljpeg_getFirstMCUPos(const ZOLJPEG_HEADER* header);
FOTOQUEL_API int zoljpeg_hasJpsHeader(const ZOLJPEG_HEADER* header);
FOTOQUEL_API uint32_t zoljpeg_getJpsData(const ZOLJPEG_HEADER* header);
FOTOQUEL_API void zoljpeg_getExifDataBlock(const ZOLJPEG_HEADER* header, const uint8_t** data, uint32_t* length);
FOTOQUEL_API const uint8_t* zoljpeg_getHeaderHuffmanTable(const ZOLJPEG_HEADER* header, uint32_t id, int isAc);
FOTOQUEL_API uint8_t zoljpeg_getHeaderHuffmanTableSelector(const ZOLJPEG_HEADER* header, uint32_t component, int isAc);
FOTOQUEL_API const uint8_t* zoljpeg_getHeaderQuantizationTable(const ZOLJPEG_HEADER* header, uint32_t id);
FOTOQUEL_API uint8_t zoljpeg_getHeaderQuantizationTableSelector(const ZOLJPEG_HEADER* header, uint32_t component);

/** The place in the frame of the component with this identifier; 0 when there is none. */
FOTOQUEL_API uint32_t getComponentIndex(const ZOLJPEG_HEADER* header, uint8_t componentId);

FOTOQUEL_END_DECLS
