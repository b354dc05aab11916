/** @file
 *  What the camera service calls: one android::Fotoquel for the life of the camera, handed each frame with a request.
 *
 *      android::Fotoquel fotoquel;
 *      fotoquel.setParameters(parameters);             // optional
 *      android::hdr_data_type request = ...;           // an HDR capture, see hdr_capture.h
 *      fotoquel.handleHDRPicture(frame, &request);
 *      android::postproc_data_type frameInfo = ...;    // an ordinary capture: denoised above an ISO threshold
 *      fotoquel.handleAutoEnhance(frame, &frameInfo);
 *
 *  Frames are YVU 4:2:0 semi-planar (UTIL_COLORMODE_YVU420SP): width x height bytes of luma, and the V, U pairs of
 *  width x height / 2 bytes at the request's vuOffset. Results are written into the caller's buffer in place; no call
 *  reports a result, and whatever fails is logged and leaves nothing behind. Every call runs to its end on the
 *  caller's thread, and one capture can be in progress in the process: while one object's is, the HDR requests of
 *  every other object, on any thread, are refused and logged, and a full-picture request writes 0 x 0. */
#pragma once

#include <camera/CameraParameters.h>
#include <sys/time.h>

#include "fotoquel/foundation/api.h"
#include "fotoquel/hdr/hdr_fusion.h"
#include "fotoquel/session/session.h"

namespace android {

/** The request of an HDR call. */
struct hdr_data_type {
  uint8_t mode;     /**< An hdr_mode. */
  int32_t outWidth; /**< Written by every full-picture request: the size of the picture that it wrote into the
                         buffer, 0 x 0 when it wrote none. */
  int32_t outHeight;
  int32_t postviewWidth;
  int32_t postviewHeight;
  int32_t pictureWidth; /**< Of the exposures, and of the buffer of the full render. */
  int32_t pictureHeight;
  int32_t vuOffset; /**< From the buffer to the chroma of an exposure; width x height when it follows the luma. */
};

enum hdr_mode : uint8_t {
  HDR_MODE_ADD_EXPOSURE = 0, /**< Adds the buffer as the next of three exposures. */
  HDR_MODE_POSTVIEW = 1,     /**< Writes the fused postview into the buffer, its chroma behind its luma. */
  HDR_MODE_FULL_PICTURE = 2  /**< Writes the fused picture into the buffer and ends the capture. */
};

/** The request of an automatic enhancement. */
struct postproc_data_type {
  int32_t isoValue; /**< The sensor's; the frame is denoised above the property "postprocess.iso_midband" (800). */
  int32_t width;
  int32_t height;
  int32_t bActionScreen; /**< Not 0 for a viewfinder frame, which takes the faster denoise. */
  int32_t vuOffset;
  int32_t flashTorched; /**< Only logged. */
};

/** The interface of an implementation. Its operations do nothing. */
class FOTOQUEL_API FotoquelBase {
 public:
  virtual ~FotoquelBase() = default;
  virtual void handleHDRPicture(unsigned char* buffer, void* data);
  virtual void handleAutoEnhance(unsigned char* buffer, void* data);
  virtual void setParameters(CameraParameters params);

  /** Implementations live in the library's heap; a failed allocation gives NULL. */
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* object) noexcept;
};

/** The implementation. Between calls it holds its two switches alone. */
class FOTOQUEL_API QVD_PP : public FotoquelBase {
 public:
  /** Turns the timing log on when the property "persist.camera.pp.kpi" is above 0. */
  QVD_PP();
  /** Releases what remains of an HDR capture that this object began. */
  ~QVD_PP() override;

  /** data is an hdr_data_type, or NULL for nothing. */
  void handleHDRPicture(unsigned char* buffer, void* data) override;
  /** data is a postproc_data_type, or NULL for nothing. */
  void handleAutoEnhance(unsigned char* buffer, void* data) override;
  /** Reads "postproc-enable-imboost" and "postproc-enable-denoise"; each switch is on for the exact text "on". */
  void setParameters(CameraParameters params) override;

  /** The fusion object of the capture, made over its three exposures at the first call. When it cannot take all
   *  three, an exposure missing among them, none is kept, and a later call makes it afresh.
   *  @return -1 when `out` is NULL or no exposure is stored, else the fusion's code. */
  int32_t getHdrObject(QXHDR2** out);
  void processHDRPicture(unsigned char* buffer, hdr_data_type* data);

  /** Denoises the frame in place when its ISO value is above the threshold and both sides are positive. A frame that
   *  cannot be denoised (a side under 256, an odd side, no memory) is left as captured. */
  void postProcess(unsigned char* buffer, postproc_data_type* data);

  /** Applies exposure, brightness and local boost, by the lboost_ tuning values, to the object's session of a
   *  post-process in progress. `index` is not used.
   *  @return the code of the first set call that fails, else that of the local boost. */
  ZOLERROR qvd_LightBoost(unsigned int index);

  /** Timing of the steps KPI_STEP_*, logged when "persist.camera.pp.kpi" turned it on. Other steps are ignored. */
  void KPI_start(int step);
  void KPI_done(int step);

  ORBA_SESSION* session = nullptr; /**< Of a post-process in progress; NULL between calls. */
  ZOLIMAGE* image = nullptr;
  uint8_t bUseBoost = 0; /**< Only logged: the post-process decides for itself. */
  uint8_t bUseNoise = 0;
};

/** What the camera service holds. */
class FOTOQUEL_API Fotoquel {
 public:
  Fotoquel();
  ~Fotoquel();
  Fotoquel(const Fotoquel&) = delete;
  Fotoquel& operator=(const Fotoquel&) = delete;

  /** Runs the request, then, over a postview or a full picture that it wrote, the tone steps on the buffer: the
   *  low-light tone mapping when the property "persist.camera.hdr.dotr" is 1 and the postview looked dark, then the
   *  contrast stretch unless "persist.camera.hdr.nocontrast" is 1. A request that wrote no picture leaves the buffer
   *  as it was. A side beyond ZOLIMAGE_MAX_SIDE is refused, and logged as an error, before the buffer is read. */
  void handleHDRPicture(unsigned char* buffer, void* data);
  void handleAutoEnhance(unsigned char* buffer, void* data);
  void setParameters(CameraParameters params);

  /** Stretches the contrast of `width` x `height` bytes of luma in place. */
  void handleContrastEnhance(unsigned char* luma, int width, int height);
  /** Maps a dark YVU 4:2:0 picture, its chroma behind its luma, to a brighter one in place. */
  void handleLowlight(unsigned char* buffer, int width, int height);

 private:
  FotoquelBase* implementation_;
};

}  // namespace android

enum {
  KPI_STEP_STILL_DENOISE = 0,      /**< "DN SNAPSHOT MAINIMAGE" */
  KPI_STEP_VIEWFINDER_DENOISE = 1, /**< "DN SNAPSHOT POSTVIEW" */
  KPI_STEP_POST_PROCESS = 2,       /**< "PP SNAPSHOT TOTAL" */
  KPI_STEP_COUNT = 3,
  KPI_NAME_SIZE = 25
};

/** The start and end of one timed step. */
struct KPI_TIMESTAMP {
  struct timeval start;
  struct timeval end;
};

extern "C" {

/** 1 when the timing log is on; set by every QVD_PP constructor. */
FOTOQUEL_API extern uint8_t KPI_pp_enable;
FOTOQUEL_API extern KPI_TIMESTAMP timestamp[KPI_STEP_COUNT];
FOTOQUEL_API extern char KPI_pp_name[KPI_STEP_COUNT][KPI_NAME_SIZE];

/* The light boost of QVD_PP::qvd_LightBoost. lboost_autolevel is read by nothing. */
FOTOQUEL_API extern float lboost_exposure;
FOTOQUEL_API extern float lboost_brightness;
FOTOQUEL_API extern float lboost_gamma;
FOTOQUEL_API extern float lboost_dark;
FOTOQUEL_API extern float lboost_light;
FOTOQUEL_API extern float lboost_sensitivity;
FOTOQUEL_API extern float lboost_autolevel;
}
