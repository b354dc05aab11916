/*
 * Answers questions about a picture through a table of optional slots, which are called with the
 * property's own context. The yes-or-no functions turn a null property or a missing slot into 0,
 * whereas the getters report ZOLERR_BAD_ARGUMENT or ZOLERR_NOT_SUPPORTED. JPEG properties come
 * with tables that qxjpegimageproperties_deinit frees.
 */
#include "fotoquel/codec/image_property.h"

#include "codec/framework/object.h"

using namespace fotoquel;

const QXINTERFACEID QXIMAGEPROPERTY_IID = "QXIMAGEPROPERTY_IID";

namespace {

// Takes both fields by reference so that they are cleared as well: a second call finds null and a
// count of 0 and has no table left to destroy.
void destroyTables(UTIL_BUFFER**& tables, uint32_t& count) {
  // The buffers go first, because the array that lists them is freed next.
  if (tables != nullptr) std::for_each_n(tables, count, util_destroyBuffer);
  oslmem_free(std::exchange(tables, nullptr));
  count = 0;
}

}  // namespace

ZOLERROR qximageproperty_getStandardProperties(const QXIMAGEPROPERTY* property, QXIMAGEPROPERTY_STANDARD* standard) {
  if (property == nullptr || standard == nullptr) return ZOLERR_BAD_ARGUMENT;
  return callSlot(property->slots.getStandardProperties, property->context, standard);
}

int qximageproperty_hasPalette(const QXIMAGEPROPERTY* property) {
  // A filled slot is not enough here: the slot itself says whether this picture has a palette. The
  // JPEG and animation questions look only at whether the getter exists.
  return property != nullptr && property->slots.hasPalette != nullptr && property->slots.hasPalette(property->context);
}

ZOLERROR qximageproperty_getPalette(const QXIMAGEPROPERTY* property, UTIL_BUFFER** palette) {
  if (property == nullptr || palette == nullptr) return ZOLERR_BAD_ARGUMENT;
  *palette = nullptr;
  return callSlot(property->slots.getPalette, property->context, palette);
}

int qximageproperty_hasJpegProperties(const QXIMAGEPROPERTY* property) {
  return property != nullptr && property->slots.getJpegProperties != nullptr;
}

ZOLERROR qximageproperty_getJpegProperties(const QXIMAGEPROPERTY* property, QXIMAGEPROPERTY_JPEG* jpeg) {
  if (property == nullptr || jpeg == nullptr) return ZOLERR_BAD_ARGUMENT;
  return callSlot(property->slots.getJpegProperties, property->context, jpeg);
}

void qxjpegimageproperties_deinit(QXIMAGEPROPERTY_JPEG* jpeg) {
  if (jpeg == nullptr) return;
  destroyTables(jpeg->quantizationTables, jpeg->quantizationTableCount);
  destroyTables(jpeg->huffmanTables, jpeg->huffmanTableCount);
}

int qximageproperty_isAnimated(const QXIMAGEPROPERTY* property) {
  return property != nullptr && property->slots.getAnimationProperties != nullptr;
}

ZOLERROR qximageproperty_getAnimationProperties(const QXIMAGEPROPERTY* property, uint32_t* totalDelay,
                                                uint32_t* frameCount) {
  if (property == nullptr || totalDelay == nullptr || frameCount == nullptr) return ZOLERR_BAD_ARGUMENT;
  return callSlot(property->slots.getAnimationProperties, property->context, totalDelay, frameCount);
}
